# The application's build settings: where the service, the filter and the web pages are, and the
# sign-in clients' identifiers. Each is a cache variable; its value is compiled into the program.
#
# TREVLIN_LOCAL_OVERRIDES marks a build made for the simulated Mac and the local server: only
# such a build lets a settings file ($TREVLIN_CONFIG) and TREVLIN_* environment variables change
# the settings at start. A build for a Mac has it off and then needs an https service address.

if(APPLE)
  set(local_overrides_default OFF)
else()
  set(local_overrides_default ON)
endif()
option(TREVLIN_LOCAL_OVERRIDES
  "Let a settings file and TREVLIN_* variables change the build settings (simulated Mac builds)"
  ${local_overrides_default})

set(TREVLIN_LOCAL_SERVER "http://127.0.0.1:8484" CACHE STRING
  "The local server that plays the outside services; TREVLIN_PORT moves its addresses")

# name, default, description
set(trevlin_build_settings
  apiBaseURL "${TREVLIN_LOCAL_SERVER}/api/v3/" "Service API address (ends with /)"
  defaultApiToken "" "Token sent when no user token is stored"
  filterDNSAddress "127.0.2.53" "Filtering DNS server address"
  googleClientID "trevlin-local.apps.googleusercontent.com" "Google OAuth client identifier"
  googleAuthorizationURL "${TREVLIN_LOCAL_SERVER}/google/o/oauth2/v2/auth" "Google authorisation address"
  googleTokenURL "${TREVLIN_LOCAL_SERVER}/google/token" "Google token address"
  googleUserInfoURL "${TREVLIN_LOCAL_SERVER}/google/oauth2/v3/userinfo" "Google user-info address"
  facebookAppID "1000000000" "Facebook application identifier"
  facebookDialogBaseURL "${TREVLIN_LOCAL_SERVER}/facebook/dialog" "Facebook OAuth dialog address"
  facebookGraphBaseURL "${TREVLIN_LOCAL_SERVER}/facebook/graph" "Facebook Graph API address"
  liveChatURL "${TREVLIN_LOCAL_SERVER}/livechat/" "Live chat page address"
  webSiteURL "${TREVLIN_LOCAL_SERVER}" "Web site address (terms and privacy pages)")

# TREVLIN_SETTING_<name> for each setting, given with -D or taken from its default.
set(trevlin_build_setting_names)
list(LENGTH trevlin_build_settings count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR d "${i} + 1")
  math(EXPR t "${i} + 2")
  list(GET trevlin_build_settings ${i} name)
  list(GET trevlin_build_settings ${d} value)
  list(GET trevlin_build_settings ${t} description)
  set(TREVLIN_SETTING_${name} "${value}" CACHE STRING "${description}")
  list(APPEND trevlin_build_setting_names ${name})
endforeach()

# A plain-http service address is refused where no local server is meant.
if(NOT TREVLIN_LOCAL_OVERRIDES AND NOT TREVLIN_SETTING_apiBaseURL MATCHES "^[Hh][Tt][Tt][Pp][Ss]://")
  message(FATAL_ERROR "TREVLIN_SETTING_apiBaseURL must be an https address in a build without "
    "TREVLIN_LOCAL_OVERRIDES (it is \"${TREVLIN_SETTING_apiBaseURL}\")")
endif()

# trevlin_write_build_settings(<folder> <local overrides ON/OFF> [<name> <value>]...)
# Writes <folder>/common/BuildSettings.h with the settings of this build, the named ones
# replaced (a test builds a variant of its own this way).
function(trevlin_write_build_settings folder overrides)
  foreach(name ${trevlin_build_setting_names})
    set(value_${name} "${TREVLIN_SETTING_${name}}")
  endforeach()
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name value)
    set(value_${name} "${value}")
  endwhile()
  set(lines "")
  foreach(name ${trevlin_build_setting_names})
    if(value_${name} MATCHES "[\n\r]|\\)setting\"")
      message(FATAL_ERROR "The build setting ${name} holds a line break or )setting\"")
    endif()
    string(APPEND lines "inline constexpr char ${name}[] = R\"setting(${value_${name}})setting\";\n")
  endforeach()
  if(overrides)
    set(TREVLIN_BUILD_LOCAL_OVERRIDES true)
  else()
    set(TREVLIN_BUILD_LOCAL_OVERRIDES false)
  endif()
  set(TREVLIN_BUILD_SETTING_LINES "${lines}")
  set(TREVLIN_BUILD_LOCAL_SERVER "${TREVLIN_LOCAL_SERVER}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in ${folder}/common/BuildSettings.h @ONLY)
endfunction()
