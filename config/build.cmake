# Build settings of the compiled-in configuration: the built web UI, relative to the
# program's sources in app/. Its files become the embedded asset table.
set(QV_FRONTEND_DIST "../dist")
