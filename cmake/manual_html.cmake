# Makes the web page's copy of the manual: KVELDAR.DOC as it is, in an HTML page of its own
# (plain text in <pre>, each section heading an anchor, a list of them on top), so that the
# page's link shows it in any browser instead of downloading a .DOC.
#   cmake -DDOC=KVELDAR.DOC -DOUT=KVELDAR.DOC.html -P manual_html.cmake
file(READ ${DOC} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
# A heading is a line of capitals over a line of dashes.
set(contents "")
string(REGEX MATCHALL "\n[A-Z][A-Z ,]+\n-+\n" headings "${text}")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "\n([^\n]+)\n.*" "\\1" title "${heading}")
    string(TOLOWER "${title}" anchor)
    string(REGEX REPLACE "[^a-z]+" "-" anchor "${anchor}")
    string(REPLACE "\n${title}\n" "\n<h2 id=\"${anchor}\">${title}</h2>\n" text "${text}")
    string(APPEND contents "<a href=\"#${anchor}\">${title}</a>\n")
endforeach()
file(WRITE ${OUT} "<!doctype html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">
<title>KVELDAR.DOC</title>
<style>
body { background: #111; color: #ddd; margin: 1em; }
pre, nav { font: 14px/1.35 monospace; white-space: pre-wrap; max-width: 80ch; }
h2 { font: inherit; margin: 0; display: inline; color: #fc3; }
a { color: #fc3; }
</style>
</head>
<body>
<nav>KVELDAR.DOC, the manual. Sections:
${contents}</nav>
<pre>${text}</pre>
</body>
</html>
")
