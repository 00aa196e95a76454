# The folders of scripts/run.sh's runs, sourced by it (and by the tests that check it) with
# build_dir set to the build folder.

run_dir=$build_dir/run
# The local server's accounts, sessions, PINs and block lists, from run to run.
state_file=$run_dir/server-state.json
# The program's own home: its preferences, its keyring (without a display) and its simulated Mac,
# which is the program's default one under the home's data folder. build/simmac acts on it.
home=$run_dir/home
data_home=$home/.local/share
mac_root=$data_home/trevlin/mac
