# Shader preprocessor of the engine. `process_shader path` answers the GLSL
# text to compile for the shader file at `path` (relative to the asset source).
#
# It expands lines of the form
#     #include "file"
# with the text of `file`, found relative to the directory of the file that
# includes it (so shaders/x.glsl can include "include/common.glsl"). Each file
# is taken at most once per shader, which also stops include cycles. Every
# file gets a source-string number in #line directives, so compiler messages
# point at the right file and line; the numbers are listed at the top of the
# result. A file that cannot be read becomes an #error line naming it, which
# the GLSL compiler reports.
#
# Runs in the engine's preprocessor interpreter: only Tcl's built-in commands
# and the brask commands (buildDataPath) are available.

namespace eval ::shaderpp {
    variable files {}
    variable seen {}
}

# Joins `name` to the directory part of `from` and removes "." and ".." steps.
proc ::shaderpp::resolve {from name} {
    set parts [lrange [split $from /] 0 end-1]
    if {[string index $name 0] eq "/"} {
        set parts {}
    }
    foreach part [split $name /] {
        switch -- $part {
            "" - "." {}
            ".." {
                if {[llength $parts] > 0} {
                    set parts [lrange $parts 0 end-1]
                }
            }
            default { lappend parts $part }
        }
    }
    return [join $parts /]
}

proc ::shaderpp::read_file {path} {
    set f [open [buildDataPath $path] r]
    fconfigure $f -translation auto -encoding utf-8
    set text [read $f]
    close $f
    return $text
}

# The expanded text of `path`, which has source-string number `index`.
proc ::shaderpp::expand {path index} {
    variable files
    variable seen
    set out {}
    set lineNo 0
    foreach line [split [read_file $path] \n] {
        incr lineNo
        if {![regexp {^\s*#\s*include\s+(?:"([^"]*)"|<([^>]*)>)\s*(//.*)?$} $line -> quoted angled]} {
            if {[regexp {^\s*#\s*include\y} $line]} {
                lappend out "#error malformed #include in $path line $lineNo: [string trim $line]"
                continue
            }
            lappend out $line
            continue
        }
        set name [expr {$quoted ne "" ? $quoted : $angled}]
        set target [resolve $path $name]
        if {[dict exists $seen $target]} {
            lappend out "// $target already included"
            continue
        }
        if {[catch {read_file $target}]} {
            lappend out "#error include file \"$name\" not found (looked for $target, included from $path line $lineNo)"
            continue
        }
        set child [llength $files]
        lappend files $target
        dict set seen $target 1
        lappend out "#line 1 $child"
        lappend out [expand $target $child]
        lappend out "#line [expr {$lineNo + 1}] $index"
    }
    return [join $out \n]
}

proc process_shader {path} {
    set ::shaderpp::files [list $path]
    set ::shaderpp::seen [dict create $path 1]
    if {[catch {::shaderpp::expand $path 0} body]} {
        return "#error cannot read shader $path: $body\n"
    }
    set header {}
    set i 0
    foreach f $::shaderpp::files {
        append header "// source $i: $f\n"
        incr i
    }
    return "$header#line 1 0\n$body\n"
}

return "process_shader ready"
