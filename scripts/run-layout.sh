# The folders of scripts/run.sh's runs, sourced by it (and by the tests that check it) with
# build_dir set to the build folder, and the step of its --fresh.

run_dir=$build_dir/run
# The local server's accounts, sessions, PINs and block lists, from run to run.
state_file=$run_dir/server-state.json
# The program's own home: its preferences, its keyring (without a display) and its simulated Mac,
# which is the program's default one under the home's data folder. build/simmac acts on it.
home=$run_dir/home
data_home=$home/.local/share
mac_root=$data_home/trevlin/mac
# What --fresh kept of earlier runs: one numbered folder for each, the highest the latest.
kept_dir=$run_dir/old

# Moves the server's state file and the program's home out of the way into a new numbered
# folder under $kept_dir, so that the next run starts with no accounts and a home afresh; a
# folder that exists is never reused, so nothing kept is ever overwritten. Prints the folder,
# or nothing when there was nothing to keep.
keep_earlier_run() {
  [ -e "$state_file" ] || [ -e "$home" ] || return 0
  mkdir -p "$kept_dir"
  local last=0 entry
  for entry in "$kept_dir"/*; do
    entry=${entry##*/}
    if [[ $entry =~ ^[0-9]+$ ]] && ((10#$entry > last)); then last=$((10#$entry)); fi
  done
  local kept=$kept_dir/$((last + 1))
  mkdir "$kept" || return 1
  if [ -e "$state_file" ]; then mv "$state_file" "$kept/"; fi
  if [ -e "$home" ]; then mv "$home" "$kept/"; fi
  printf '%s\n' "$kept"
}
