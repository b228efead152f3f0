# Writes CHANGELOG.md as a Debian changelog (the package's changelog.gz), in CMake's script
# mode so that building needs nothing beyond CMake:
#
#   cmake -DIN=CHANGELOG.md -DOUT=changelog "-DMAINTAINER=NAME <ADDRESS>" -P debian_changelog.cmake
#
# Each "## VERSION (YYYY-MM-DD HH:MM UTC)" section becomes one entry; each of its paragraphs
# and "- " items becomes one "  * " item, wrapped to 78 columns, without Markdown's code marks.

# CMake lists split at ";" and hold "[" and "]" in pairs: the text carries stand-ins for them
# until it is written.
set(semicolon "<kveldar:semicolon>")
set(open_bracket "<kveldar:open-bracket>")
set(close_bracket "<kveldar:close-bracket>")

file(READ ${IN} text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REPLACE "`" "" text "${text}")
# Each line an element; an empty line stays an element of its own.
string(REPLACE "\n" ";" lines "${text};")

set(out "")
set(entry "")
set(item "")
set(in_release FALSE)

# Appends the item gathered so far to entry, wrapped.
macro(flush_item)
    if(NOT item STREQUAL "")
        string(REGEX MATCHALL "[^ ]+" item_words "${item}")
        set(item_line "  *")
        set(item_line_empty TRUE)
        foreach(word ${item_words})
            # Each stand-in counts as the one character it stands for.
            string(REGEX REPLACE "<kveldar:[a-z-]+>" "x" measured "${item_line} ${word}")
            string(LENGTH "${measured}" width)
            if(width GREATER 78 AND NOT item_line_empty)
                string(APPEND entry "${item_line}\n")
                set(item_line "   ")
            endif()
            string(APPEND item_line " ${word}")
            set(item_line_empty FALSE)
        endforeach()
        string(APPEND entry "${item_line}\n")
        set(item "")
    endif()
endmacro()

# Sets day_name and month_name for a date (Sakamoto's rule for the day of the week).
function(day_and_month year month day)
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    if(month LESS 3)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
    set(days Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET days ${weekday} name)
    set(day_name ${name} PARENT_SCOPE)
    list(GET months ${index} name)
    set(month_name ${name} PARENT_SCOPE)
endfunction()

# Appends the entry gathered so far to out, with its closing line.
macro(flush_entry)
    flush_item()
    if(in_release)
        string(APPEND out "${entry}\n -- ${MAINTAINER}  ${trailer_date}\n")
    endif()
endmacro()

foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]) ([0-9][0-9]:[0-9][0-9]) UTC\\)$")
        flush_entry()
        if(in_release)
            string(APPEND out "\n")
        endif()
        set(in_release TRUE)
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        set(day_digits ${CMAKE_MATCH_4})
        set(time ${CMAKE_MATCH_5})
        math(EXPR month "1${CMAKE_MATCH_3} - 100")
        math(EXPR day "1${CMAKE_MATCH_4} - 100")
        day_and_month(${year} ${month} ${day})
        set(trailer_date "${day_name}, ${day_digits} ${month_name} ${year} ${time}:00 +0000")
        set(entry "kveldar (${version}) unstable; urgency=medium\n\n")
    elseif(line MATCHES "^## ")
        message(FATAL_ERROR "${IN}: a release heading must read \"## VERSION (YYYY-MM-DD HH:MM UTC)\": ${line}")
    elseif(NOT in_release OR line MATCHES "^#")
    elseif(line STREQUAL "")
        flush_item()
    elseif(line MATCHES "^- (.*)$")
        set(first_words "${CMAKE_MATCH_1}") # before flush_item's own matches
        flush_item()
        set(item "${first_words}")
    else()
        string(STRIP "${line}" line)
        string(APPEND item " ${line}")
    endif()
endforeach()
flush_entry()
if(NOT in_release)
    message(FATAL_ERROR "${IN}: no release sections")
endif()

string(REPLACE "${semicolon}" ";" out "${out}")
string(REPLACE "${open_bracket}" "[" out "${out}")
string(REPLACE "${close_bracket}" "]" out "${out}")
file(WRITE ${OUT} "${out}")
