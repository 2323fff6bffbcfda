# Writes OUT, a C++ file defining `const char* const NAME` with the bytes of IN.
file(READ ${IN} body)
file(WRITE ${OUT}.tmp "// Generated from ${IN} by embed_text.cmake.\nnamespace board {\nextern const char* const ${NAME};\nconst char* const ${NAME} = R\"kestravon_text(${body})kestravon_text\";\n}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
