# cmake -DINPUT=file.png -DOUTPUT=out.hpp -DNAME=SYMBOL -P embed_png.cmake
# Writes a header holding the file's bytes as `inline constexpr unsigned char NAME[]`.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#pragma once\n\nnamespace qv::app {\n\n"
  "inline constexpr unsigned char ${NAME}[] = {${bytes}};\n\n}  // namespace qv::app\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
