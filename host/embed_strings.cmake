# Writes OUT, a C++ source holding the host's string tables (SRC/*.lproj/
# Localizable.strings) as text, so that the host finds them wherever it is
# installed.
file(GLOB tables "${SRC}/*.lproj/Localizable.strings")
list(SORT tables)
set(body "")
foreach(t ${tables})
  get_filename_component(dir "${t}" DIRECTORY)
  get_filename_component(lang "${dir}" NAME_WE)
  file(READ "${t}" text)
  string(APPEND body "    {\"${lang}\", R\"ONDAKTABLE(${text})ONDAKTABLE\"},\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from resources/host by host/embed_strings.cmake.\n#include \"host/host_text.h\"\n\nnamespace host {\n\nconst std::vector<EmbeddedTable>& EmbeddedTables()\n{\n    static const std::vector<EmbeddedTable> tables = {\n${body}    };\n    return tables;\n}\n\n} // namespace host\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
