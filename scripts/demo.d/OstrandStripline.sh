# Ostrand Stripline: the demo speech through factory program "Init1" (equaliser flat) with the compressor switched
# on: threshold -20.0 dB, 4:1, soft knee 2, attack 10 ms, release 250 ms, no make-up gain. The mono demo feeds both
# inputs. The extra line compares the result with the same program's dynamics switched off, which is the gain
# reduction the compressor applied.
stripline_levels() {
    sox "$1" -n stats 2>&1 | awk '/^RMS lev dB/ {rms = $4} /^RMS Pk dB/ {pk = $4} END {print rms, pk}'
}

STRIPLINE_SETTINGS=(--program 0 --set "Threshold=-20dB" --set "Ratio=4:1" --set "Attack=10ms" --set "Out Gain=0dB")
demo_run OstrandStripline "$DEMO_INPUT" "${STRIPLINE_SETTINGS[@]}" --set "Dynamics=On"

stripline_dry="$(mktemp --suffix=.wav)"
if "$VSTHOST" process "$BUILD/plugins/OstrandStripline.so" "$DEMO_INPUT" "$stripline_dry" \
    "${STRIPLINE_SETTINGS[@]}" --set "Dynamics=Off" >/dev/null 2>&1 && [ -s "$OUT/OstrandStripline.wav" ]; then
    read -r dry_rms dry_pk < <(stripline_levels "$stripline_dry")
    read -r wet_rms wet_pk < <(stripline_levels "$OUT/OstrandStripline.wav")
    awk -v dr="$dry_rms" -v dp="$dry_pk" -v wr="$wet_rms" -v wp="$wet_pk" 'BEGIN {
        printf "%-18s gain reduction seen: %.1f dB on average, %.1f dB on the loudest 50 ms\n",
               "", dr - wr, dp - wp }'
fi
rm -f "$stripline_dry"
