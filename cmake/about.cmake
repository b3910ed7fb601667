# Who makes the packages and where the project lives: for the Debian package's control
# fields, the AppStream metadata and the GNOME Shell extension's metadata.
include_guard(GLOBAL)
set(ZANDREL_MAINTAINER "Zandrel maintainers <maintainers@zandrel.example.org>"
    CACHE STRING "The package's Maintainer field: name <address>")
set(ZANDREL_HOMEPAGE "https://zandrel.example.org/"
    CACHE STRING "The project's home page, ending in /")
