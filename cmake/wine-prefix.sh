# The Wine prefix of the project's runners, made once and kept to itself.
# Sourced by wine-run, wine-gl-run and the test that checks them:
#   varnel_wine_prefix PREFIX DRIVER
# exports the environment Wine runs in and makes PREFIX ready for it, with
# DRIVER (null or x11) as its graphics driver.
#
# What keeps the prefix its own:
# - Wine gets a home of its own beside the prefix (PREFIX.home), with every
#   XDG folder inside it. Wine, and what it loads (fontconfig, Mesa), read and
#   write that home, never the user's: the user's fonts, desktop folders and
#   configuration make no difference to a test, and nothing lands among them.
# - wineboot links the Windows user folders (Documents, Desktop, Downloads,
#   Music, Pictures, Videos, Templates) to the home's. Each link below
#   drive_c/users is replaced with a folder of the prefix, so what a program
#   saves in its Documents stays in the prefix whatever home made it (a home
#   of its own alone would not mend a prefix made before). Wine leaves an
#   existing folder be when it updates a prefix.
# - The menu builder is off: no menus, file associations or icons anywhere.
# - Wine's temporary folder (TMPDIR: wineserver's socket folder, which
#   outlives the server) is in that home too, so runs leave nothing in the
#   caller's temporary folder.
# A prefix with a link out (one made before these rules) is mended on its
# next use. Making and mending run under a lock, so parallel tests wait. The
# debugger is off: a crash ends the program instead of waiting.

varnel_wine_environment() {
  varnel_home="$1.home"
  export WINEPREFIX="$1" WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
  export HOME="$varnel_home" XDG_CONFIG_HOME="$varnel_home/.config" XDG_DATA_HOME="$varnel_home/.local/share" \
    XDG_STATE_HOME="$varnel_home/.local/state" XDG_CACHE_HOME="$varnel_home/.cache" TMPDIR="$varnel_home/tmp"
  unset XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR XDG_DOWNLOAD_DIR XDG_MUSIC_DIR XDG_PICTURES_DIR \
    XDG_VIDEOS_DIR XDG_TEMPLATES_DIR XDG_PUBLICSHARE_DIR
}

# Prints each link below the prefix's user folders.
varnel_wine_links() {
  [ ! -d "$1/drive_c/users" ] || find "$1/drive_c/users" -type l
}

varnel_wine_is_ready() {
  [ -f "$1/.varnel-ready" ] && [ -z "$(varnel_wine_links "$1")" ]
}

# Replaces each link below the user folders with an empty folder (the link
# alone goes: nothing it points at is touched).
varnel_wine_mend() {
  varnel_wine_links "$1" | while IFS= read -r link; do
    rm -f "$link"
    mkdir "$link"
  done
}

varnel_wine_prefix() {
  varnel_wine_environment "$1"
  mkdir -p "$TMPDIR"
  varnel_wine_is_ready "$1" && return 0
  mkdir -p "$(dirname "$1")"
  (
    flock 9
    if [ ! -f "$1/.varnel-ready" ]; then
      rm -rf "$1"
      log="$1.log"
      wineboot -i >"$log" 2>&1 || true
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$2" /f >>"$log" 2>&1
      wineserver -w || true
      varnel_wine_mend "$1"
      touch "$1/.varnel-ready"
    else
      varnel_wine_mend "$1"
    fi
  ) 9>"$1.lock"
}
