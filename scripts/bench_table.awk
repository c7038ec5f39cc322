# The table of scripts/bench.sh, from its results: for each program a line "== program", the benchmarks it
# was asked to run ("+ name", in order), its console output with every repetition, and "!! text" when it
# failed (its status, a time-out, a source of no program); then "== measure-demo.sh" and that script's
# output. Every benchmark asked for gets a row:
#   met / NOT MET  the median over the runs of its slack (the pair's own "slack" counter where it reports
#                  one, else ratio over goal) is at most 1, or not;
#   NOT MET        also: an error in any run (a pair's own check that both sides did the same work), no
#                  result at all, a ratio or goal that is not a positive number, a program that failed
#                  (every row of it: a crash at exit follows results that read well), a benchmark without a
#                  goal that the list below does not name;
#   SKIPPED        the pair called kavo::bench::Skip: its error text carries the run's mark (-v mark=...,
#                  KAVO_BENCH_SKIP_MARK), which an error merely starting "skipped: " does not;
#   -              for information: a benchmark the list below names, with its reason.
# The demo's figures are rows too; a figure measure-demo.sh could not give, or any figure of a run of it
# that failed, is NOT MET. The table ends with the count of each kind; the status is 1 when any row is NOT
# MET, and when there is no row at all (nothing measured).
#
#   awk -v mark=<skip mark> -f bench_table.awk <results>

BEGIN {
    # The benchmarks printed for information, by program and function (all its arguments), with why they
    # have no goal. Any other benchmark without a goal is a miss: a pair that lost its goal must not pass.
    information["bench_compression/BM_RoundTripBesideZlibDefaultLevel"] = "zlib's default level, a slower trade"
    information["bench_glyphs/BM_GlyphCachePaintBesideFreeTypeOnly"] = "FreeType rendering each glyph, other work"
    information["bench_midi/BM_TimerJitterBesideSleepingThreadUnderLoad"] = "spreads of microseconds set by the host; a test holds the raise"
    information["bench_movie/BM_MovieAgainstDecodeAlone"] = "the decode alone, less work"
    information["bench_prev_menu/BM_LoadMenuOf64ButtonsWith17Pictures"] = "timed alone"
    information["bench_rich_text/BM_ParseTags"] = "timed alone"
    information["bench_wave_fire/FireStepAndDrawBesidePixmanAdd"] = "pixman's ADD of the whole picture, other work"
    information["bench_wipe_kinds/BM_RippleFrame"] = "pixman's blend, other work"
    information["bench_wipes/BM_DitherFrameOver"] = "pixman's OVER, other work"
    information["bench_wipes/BM_TwoPicturePass"] = "the dither's floor over a memcpy"
}

# Counters print with SI suffixes (9.4m, 1.2k).
function value(text,   unit, number) {
    unit = substr(text, length(text))
    number = substr(text, 1, length(text) - 1)
    if (unit == "k") return number * 1e3
    if (unit == "M") return number * 1e6
    if (unit == "G") return number * 1e9
    if (unit == "m") return number * 1e-3
    if (unit == "u") return number * 1e-6
    if (unit == "n") return number * 1e-9
    return text + 0
}

# A positive finite number ("nan", "inf" and 0 are none).
function measured(text) {
    return text != "" && text !~ /nan|inf/ && value(text) > 0
}

# The median of the n values list[key, 1..n]; of an even count, the upper of the two middle values, so that
# a miss in half the runs is not taken for met.
function median(list, key, n,   v, i, j, t) {
    for (i = 1; i <= n; ++i) v[i] = list[key, i]
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] > v[j]; --j) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return v[int(n / 2) + 1]
}

function row(name, ratio, goal, slack, verdict, reason) {
    rows[++rowCount] = sprintf("%-84s %9s %7s %6s  %s%s", name, ratio, goal, slack, verdict,
                               reason == "" ? "" : " (" reason ")")
    if (verdict == "met") ++met
    else if (verdict == "NOT MET") ++missed
    else if (verdict == "SKIPPED") ++skipped
    else ++informative
}

function verdict(met) {
    return met ? "met" : "NOT MET"
}

function figure(x) {
    return sprintf("%.3g", x)
}

# A demo figure against its goal (reason: why it is missing); a run of measure-demo.sh that failed makes
# each figure it gave a miss.
function demo(name, text, goal, reason) {
    if (reason == "" && text == "") reason = "not measured"
    if (reason != "") row("demo: " name, "-", goal, "-", "NOT MET", reason)
    else if (demoBlock in failure)
        row("demo: " name, figure(text), goal, sprintf("%.3f", text / goal), "NOT MET", failure[demoBlock])
    else row("demo: " name, figure(text), goal, sprintf("%.3f", text / goal), verdict(text + 0 <= goal), "")
}

# What follows "none: " in a line of measure-demo.sh, up to its goal: why a figure is missing.
function missing(line,   text) {
    if (line !~ /^[a-z]+ [a-z]+ +none: /) return ""
    text = substr(line, index(line, "none: ") + 6)
    if (index(text, " (goal:")) text = substr(text, 1, index(text, " (goal:") - 1)
    return text
}

/^== / {
    program = $2
    blockName[++block] = program
    if (program == "measure-demo.sh") demoBlock = block
    next
}

/^\+ / {
    key = program "/" $2
    if (!(key in asked)) order[++keys] = key
    asked[key] = block
    next
}

/^!! / {
    failure[block] = substr($0, 4)
    next
}

program == "measure-demo.sh" {
    if ($1 == "processor" && $2 == "share") share = $0
    if ($1 == "first" && $2 == "frame") first = $0
    if ($1 == "peak" && $2 == "resident") peak = $0
    next
}

# A run of an asked benchmark: its name, then an error or its times and counters.
{
    key = program "/" $1
    if (!(key in asked) || asked[key] != block) next
    if (index($0, "ERROR OCCURRED: ")) {
        text = substr($0, index($0, "ERROR OCCURRED: ") + 16)
        gsub(/^'|'$/, "", text)
        marked = "skipped " mark ": "
        if (mark != "" && index(text, marked) == 1) skip[key] = substr(text, length(marked) + 1)
        else if (!(key in error)) error[key] = text
        next
    }
    n = ++runs[key]
    r = ""; g = ""; s = ""
    for (i = 2; i <= NF; ++i) {
        if ($i ~ /^ratio=/) r = substr($i, 7)
        if ($i ~ /^goal=/) g = substr($i, 6)
        if ($i ~ /^slack=/) s = substr($i, 7)
    }
    if (r != "") ratios[key, ++ratioCount[key]] = value(r)
    if (g != "") goals[key, ++goalCount[key]] = value(g)
    # The run's slack; -1 where it cannot be judged (no measured ratio or goal).
    if (s != "") slacks[key, n] = measured(s) ? value(s) : -1
    else slacks[key, n] = measured(r) && measured(g) ? value(r) / value(g) : -1
}

END {
    for (k = 1; k <= keys; ++k) {
        key = order[k]
        failed = asked[key] in failure ? failure[asked[key]] : ""
        if (key in error) {
            row(key, "-", "-", "-", "NOT MET", error[key])
            continue
        }
        if (key in skip) {
            row(key, "-", "-", "-", "SKIPPED", skip[key])
            continue
        }
        if (runs[key] == 0) {
            row(key, "-", "-", "-", "NOT MET", "no result" (failed == "" ? "" : ": " failed))
            continue
        }
        ratio = ratioCount[key] ? figure(median(ratios, key, ratioCount[key])) : "-"
        goal = goalCount[key] ? figure(median(goals, key, goalCount[key])) : "-"
        # Listed by program and function: the part of the name before its arguments.
        split(key, part, "/")
        base = part[1] "/" part[2]
        if (base in information) {
            if (goalCount[key]) row(key, ratio, goal, "-", "NOT MET", "listed for information, yet it has a goal")
            else if (failed != "") row(key, ratio, "-", "-", "NOT MET", failed)
            else row(key, ratio, "-", "-", "-", information[base])
            continue
        }
        if (goalCount[key] == 0) {
            row(key, ratio, "-", "-", "NOT MET", failed != "" ? failed : "no goal, and not listed for information")
            continue
        }
        # A pair with a goal is judged in every run: a run without a measured ratio and goal is a miss.
        for (i = 1; i <= runs[key] && slacks[key, i] > 0; ++i)
            ;
        if (i <= runs[key]) {
            row(key, ratio, goal, "-", "NOT MET", "run " i " of " runs[key] " has no measured ratio and goal")
            continue
        }
        slack = median(slacks, key, runs[key])
        if (failed != "") row(key, ratio, goal, sprintf("%.3f", slack), "NOT MET", failed)
        else row(key, ratio, goal, sprintf("%.3f", slack), verdict(slack <= 1), "")
    }
    if (demoBlock) {
        split(share, f)
        demo("processor share, % of one core", f[3], 25, missing(share))
        # The reference program shows a first frame and does nothing else: the least a first frame costs.
        split(first, f)
        demo("first frame, ms", f[3], 200, missing(first))
        demo("first frame over the reference program's", f[9], 1.3, missing(first))
        split(peak, f)
        demo("peak resident, MB", f[3], 40, missing(peak))
    }
    # A program whose benchmarks could not be listed, or a source of no program, has no rows of its own.
    for (b = 1; b <= block; ++b) {
        if (!(b in failure) || b == demoBlock) continue
        has = 0
        for (k = 1; k <= keys; ++k)
            if (asked[order[k]] == b) has = 1
        if (!has) row(blockName[b], "-", "-", "-", "NOT MET", failure[b])
    }
    if (rowCount == 0) {
        print "No benchmark ran (a filter that matches none?): nothing was measured."
        exit 1
    }
    printf "%-84s %9s %7s %6s  %s\n", "pair (ours / reference)", "ratio", "goal", "slack", "met"
    for (i = 1; i <= rowCount; ++i) print rows[i]
    printf "\n%d rows: %d met, %d NOT MET, %d skipped, %d for information\n", rowCount, met, missed, skipped,
           informative
    exit missed > 0 ? 1 : 0
}
