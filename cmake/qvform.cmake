# cmake -DIN=file.form -DOUT=file.cpp -DUNIT=Name -DNAME=path -P qvform.cmake: the C++ source holding the
# text of a form file as the resource NameForm (platform/ui/formresource.h). Run by qv_forms.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT} "// Made by cmake/qvform.cmake from ${NAME}.\n"
     "#include \"platform/ui/formresource.h\"\n\n"
     "namespace {\nconst char ${UNIT}Text[] = {${bytes}'\\0'};\n}  // namespace\n\n"
     "QV_FORM_RESOURCE(${UNIT});\nconst TFormResource ${UNIT}Form{\"${NAME}\", ${UNIT}Text};\n")
