# Mends the plug-in's LV2 description as the framework writes it after linking:
# - the atom ports ask for 64 KiB (see Plugins.cmake);
# - an enumeration's scale points are written from 0 to 1 while the parameter's values run over
#   its own range (0 to 2 for three scales), so a host would name each value wrongly: each point
#   gets the value it stands for;
# - the spin is shown with its unit, turns a second.
# Used as: awk -v output=NEW -f lv2-description.awk dsp.ttl
/^plug:/ { minimum = 0; maximum = 1 }
/lv2:minimum/ { minimum = $2 + 0 }
/lv2:maximum/ { maximum = $2 + 0 }
/rsz:minimumSize/ { sub(/rsz:minimumSize [0-9]+/, "rsz:minimumSize 65536") }
/rdf:value/ {
    value = $2 + 0
    sub(/rdf:value [^ ;]+/, sprintf("rdf:value %d", int(minimum + value * (maximum - minimum) + 0.5)))
}
{ print > output }
/rdfs:label "Spin" ;/ {
    print "\tunits:unit [ a units:Unit ; rdfs:label \"turn a second\" ; units:symbol \"turn/s\" ; units:render \"%.3f turn/s\" ] ;" > output
}
