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
# Runs in the engine's preprocessor interpreter: only Tcl's built-in commands,
# the brask commands (buildDataPath) and readShaderSource, the engine's reader
# of shader files, are available.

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

# The engine's reader: only regular files of a shader's size, never a wait on a
# named pipe or a read without end.
proc ::shaderpp::read_file {path} {
    return [readShaderSource $path]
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
        if {[catch {read_file $target} reason options]} {
            if {[dict get $options -errorcode] eq {BRASK READ MISSING}} {
                lappend out "#error include file \"$name\" not found (looked for $target, included from $path line $lineNo)"
            } else {
                lappend out "#error include file \"$name\" cannot be read: $reason (included from $path line $lineNo)"
            }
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
