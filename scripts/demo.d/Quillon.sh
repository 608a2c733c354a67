# Quillon: a sung tone made here (G#4, 415 Hz, with a 5 Hz vibrato of 30 cents and two overtones, 3 s, mono 44.1 kHz)
# is corrected to a held MIDI note A4: "MIDI KB Ctrl" "as Note", "PitDetect" 0, "PitCorrect" 100, from factory
# program "Init 1". The extra line gives the pitch sox measures on the fundamental before and after.
QUILLON_INPUT="$OUT/quillon-input.wav"
if [ ! -s "$QUILLON_INPUT" ]; then
    awk -v rate=44100 -v secs=3 -v hz=415 -v vib=30 'BEGIN {
        pi = 3.14159265358979; n = rate * secs; ph = 0;
        printf "; Sample Rate %d\n; Channels 1\n", rate;
        for (i = 0; i < n; i++) {
            t = i / rate;
            f = hz * exp(log(2) * vib * sin(2 * pi * 5 * t) / 1200);
            ph += 2 * pi * f / rate;
            env = 1; if (t < 0.05) env = t / 0.05; if (t > secs - 0.1) env = (secs - t) / 0.1;
            printf "%.6f %.6f\n", t, env * (0.45 * sin(ph) + 0.18 * sin(2 * ph) + 0.07 * sin(3 * ph));
        } }' >"$OUT/quillon-input.dat"
    sox "$OUT/quillon-input.dat" -r 44100 -b 24 "$QUILLON_INPUT"
    rm -f "$OUT/quillon-input.dat"
fi

demo_run Quillon "$QUILLON_INPUT" --program 0 --set "MIDI KB=as Note" --set PitDetect=0 --set PitCorrect=100 \
    --note 69:100:0:3

# The fundamental alone (three low-passes) between 0.3 s and 2.7 s, where the tone is steady.
quillon_pitch() {
    sox "$1" -n trim 0.3 2.4 lowpass 500 lowpass 500 lowpass 500 stat 2>&1 | awk '/^Rough +frequency/ {print $3}'
}
if [ -s "$OUT/Quillon.wav" ]; then
    printf '%-18s pitch measured: %s Hz before, %s Hz after (held note A4 = 440 Hz)\n' "" \
        "$(quillon_pitch "$QUILLON_INPUT")" "$(quillon_pitch "$OUT/Quillon.wav")"
fi
