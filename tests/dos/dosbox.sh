# Sourced by tests/dos_test.sh and bench/dos.sh. write_dosbox_conf FILE DRIVE CYCLES writes a
# DOSBox configuration that mounts the folder DRIVE as C: and runs its RUN.BAT on a 386 with
# 16 MB, no sound, at CYCLES ("max" or a fixed count), then exits. Run it with
#   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf FILE -noconsole
write_dosbox_conf() {
    local cycles=$3
    [ "$cycles" = max ] || cycles="fixed $cycles"
    cat >"$1" <<CONF
[dosbox]
memsize=16
[cpu]
core=normal
cputype=386
cycles=$cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$2"
c:
call RUN.BAT
exit
CONF
}
