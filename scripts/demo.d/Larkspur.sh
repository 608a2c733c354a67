# Larkspur: the demo speech through factory program 2, "Male Voice": 110 Hz high-pass; compressor at -11 dB (the
# ratio reads 4.0 and works as 3.5:1, the device's limit), 1 ms attack, 170 ms release, automatic make-up gain;
# enhancer; equaliser +3 dB below 160 Hz and +4 dB above 12 kHz; de-esser at 7.0 kHz, -21 dB. Gate and delay off.
# The extra line gives the levels sox measures before and after.
larkspur_levels() {
    sox "$1" -n stats 2>&1 | awk '/^RMS lev dB/ {rms = $4} /^Pk lev dB/ {pk = $4} END {printf "RMS %s dB, peak %s dB", rms, pk}'
}

demo_run Larkspur "$DEMO_INPUT" --program 2
if [ -s "$OUT/Larkspur.wav" ]; then
    printf '%-18s levels: %s before, %s after\n' "" "$(larkspur_levels "$DEMO_INPUT")" \
        "$(larkspur_levels "$OUT/Larkspur.wav")"
fi
