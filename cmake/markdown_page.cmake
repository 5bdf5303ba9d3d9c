# cmake -DSOURCE=<doc.md> -DOUTPUT=<doc.html> -DCMARK=<cmark-gfm> -P markdown_page.cmake
# A document as a page of HTML of its own, its tables too, with its links
# to the other documents (X.md) made links to their pages (X.html).
cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE}" text)
string(REGEX REPLACE "\\]\\(([^):]+)\\.md\\)" "](\\1.html)" text "${text}")
string(REGEX MATCH "^# [^\n]*" title "${text}")
string(REGEX REPLACE "^# " "" title "${title}")
string(REPLACE "&" "&amp;" title "${title}")
string(REPLACE "<" "&lt;" title "${title}")
file(WRITE "${OUTPUT}.md" "${text}")
execute_process(COMMAND "${CMARK}" --extension table --to html "${OUTPUT}.md"
                OUTPUT_VARIABLE body COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${OUTPUT}.md")
file(WRITE "${OUTPUT}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>body { max-width: 50em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.4 }
pre, code { font-size: 0.9em } pre { overflow-x: auto } table { border-collapse: collapse }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top }</style>
</head>
<body>
${body}</body>
</html>
")
