"""The corpus's table of runs for tools/javarun_compare: (program, arguments, standard input,
launcher options, java's exit status). Every program of corpus/ with a main method appears at
least once."""

AIOOBE = "java.lang.ArrayIndexOutOfBoundsException"

# Messages that the virtual machine composes itself and that java 17 words differently from
# Java 8: trace lines of these classes are compared by class name.
DIVERGENCES = {
    AIOOBE: "java 17 says \"Index 5 out of bounds for length 3\"; Java 8's text is the bare "
            "index \"5\"",
    "java.lang.ClassCastException": "java 17 adds both classes' modules and loaders (\"class "
                                    "java.lang.String cannot be cast to class java.lang.Integer "
                                    "(... in module java.base of loader 'bootstrap')\"); Java 8 "
                                    "names the two classes only",
    "java.lang.ArrayStoreException": "the element class's text is not fixed by Java 8 "
                                     "(java 17 prints \"java.lang.Integer\")",
    "java.lang.OutOfMemoryError": "the reason text (\"Java heap space\" or \"Requested array "
                                  "size exceeds VM limit\") is the collector's own",
}

FRAMES_ON_STDOUT = ("prints stack traces with printStackTrace(System.out) that hold frames of "
                    "the class library, whose files and lines are our library's: standard "
                    "output is compared like a trace (first lines and the program's own frames "
                    "with their locations)")
COLLECTOR_DIAGNOSTICS = ("the collector's trace and heap checker may write to standard error; "
                         "standard output and status must be java's")

HEAP = "-Xmx16m"
# java 17 with Java 8's locale data, the oracle of every locale-sensitive text.
COMPAT = "-Djava.locale.providers=COMPAT"



def _hex_units(text):
    return "".join("%04x" % ord(c) for c in text)


# NumberText's queries: raw bits to print (d, f) and in hexadecimal (hd, hf), texts to parse
# (pd, pf) as UTF-16 units.
NUMBER_QUERIES = "".join(
    ["%s\n" % q for q in ("d 3fb999999999999a", "d 1", "d 7fefffffffffffff", "d 8000000000000000",
                          "d 7ff8000000000000", "f 3dcccccd", "f 1", "hd 3fb999999999999a",
                          "hf 7f7fffff")]
    + ["%s %s\n" % (op, _hex_units(t))
       for t in ("0.1", "2.4703282292062328e-324", "0x1.8p1", "1e400", "-0", "abc",
                 "9007199254740993")
       for op in ("pd", "pf")])

# Java 8's locale data on java 17 (Scanner's NaN and infinity symbols are U+FFFD and U+221E).
COMPAT_LOCALES = "-Djava.locale.providers=COMPAT"

# Scanner's standard input: every token kind, with a line taken whole; and about 200 KB of
# numbers and words, more than a pipe holds, so the scanner reads it in parts.
SCANNER_INPUT = ("1 2 3\n4.5 true x rest: a b  c\n99999999999 -1,000 word 0x1.8p1 NaN\n"
                 "\u00fcber 1e3 FALSE\t\t-0.0 ,5 12,34\n  \n")
SCANNER_BIG_INPUT = "".join("%d %d.%d w%d%s" % (i, i % 97, i % 10, i % 13,
                                                "\n" if i % 9 == 0 else " ")
                            for i in range(20000))

CASES = [
    # The programs of the class-library slice.
    {"name": "arithmetic", "main": "Arithmetic"},
    {"name": "buffers", "main": "Buffers"},
    {"name": "typed-buffers", "main": "TypedBuffers"},
    {"name": "charset-tables", "main": "CharsetTables", "args": ["7", "2000"]},
    {"name": "file-channels", "main": "FileChannels"},
    {"name": "path-algebra", "main": "PathAlgebra", "args": ["11", "3000"]},
    {"name": "files-tour", "main": "FilesTour"},
    {"name": "walk-tree", "main": "WalkTree"},
    {"name": "builders", "main": "Builders"},
    {"name": "chars", "main": "Chars"},
    {"name": "unicode-text", "main": "UnicodeText"},
    {"name": "unicode-regex", "main": "UnicodeRegex"},
    {"name": "enums", "main": "Enums"},
    {"name": "failures", "main": "Failures", "status": 1, "stdout": "traces",
     "why": FRAMES_ON_STDOUT},
    {"name": "files-and-streams", "main": "FilesAndStreams"},
    {"name": "file-queries", "main": "FileQueries"},
    {"name": "manifest-text", "main": "ManifestText"},
    {"name": "packages", "main": "Packages"},
    {"name": "thread-locals", "main": "ThreadLocals"},
    {"name": "class-values", "main": "ClassValues"},
    # The environment as both runtimes see it: a value holding '=' and an empty value.
    {"name": "lang-members", "main": "LangMembers",
     "env": {"QVM_LANG_PROBE": "a=b c", "QVM_LANG_EMPTY": ""}},
    {"name": "resources", "main": "Resources"},
    # Zip and jar archives' bytes hold DOS times of the local zone: UTC here.
    {"name": "zip-streams", "main": "ZipStreams", "env": {"TZ": "UTC"}},
    {"name": "zip-mutants", "main": "ZipMutants", "args": ["7", "500"]},
    {"name": "traces", "main": "Traces", "stdout": "traces", "why": FRAMES_ON_STDOUT},
    {"name": "line-traces", "main": "LineTraces", "status": 1},
    {"name": "line-trace-chains", "main": "LineTraceChains", "status": 1},
    {"name": "float-text", "main": "FloatText"},
    # Formatter follows java 17 where Java 8 differed: an argument index of 0 or beyond the int
    # range is an IllegalFormatArgumentIndexException (Java 8 read "%0$s" as an ordinary index),
    # and a width or precision beyond the int range is the Illegal*Exception of -2147483648.
    {"name": "formatter", "main": "FormatTables", "args": ["2000"]},
    # java.text's number side (DecimalFormat, NumberFormat, DecimalFormatSymbols of java's
    # locales, ChoiceFormat, MessageFormat): tables and seeded values against java 17 with its
    # COMPAT locale data, which is Java 8's.
    {"name": "decimal-formats", "main": "DecimalFormats", "java_options": [COMPAT],
     "decimal_texts": True},
    {"name": "decimal-formats-seeded", "main": "DecimalFormats", "args": ["20261229", "3000"],
     "java_options": [COMPAT], "decimal_texts": True},
    {"name": "message-formats", "main": "MessageFormats", "java_options": [COMPAT]},
    {"name": "attributed-texts", "main": "AttributedTexts"},
    {"name": "normalizations", "main": "Normalizations"},
    {"name": "character-breaks", "main": "CharacterBreaks", "args": ["29", "5000"],
     "java_options": [COMPAT]},
    {"name": "format-pattern-fuzz", "main": "FormatPatternFuzz", "args": ["45", "20000"],
     "java_options": [COMPAT]},
    # Dates in the default time zone, chosen from TZ as java chooses it: zones with both
    # daylight-time edges, a half-hour offset and a half-hour saving, a zone that is also a
    # POSIX rule, and TZ values that name no zone (java: a fixed GMT offset, no daylight time).
    *({"name": "formatter-tz-" + tz.replace("/", "-").replace(",", "-").replace(".", "-"),
       "main": "FormatTables", "args": ["dates"], "env": {"TZ": tz}}
      for tz in ("UTC", "GMT", "Europe/Berlin", "America/New_York", "Asia/Kolkata",
                 "Australia/Lord_Howe", "EST5EDT", ":Europe/Dublin", "Etc/GMT+5",
                 "CET-1CEST,M3.5.0,M10.5.0/3", "Nowhere/Else")),
    # TimeZone and Date: the default zone from TZ or user.timezone (or both: the property wins),
    # zones with negative saving, a half-hour saving, a date-line jump and half-hour offsets.
    *({"name": "time-zones-tz-" + tz.replace("/", "-").replace(":", ""), "main": "TimeZones",
       "env": {"TZ": tz}}
      for tz in ("UTC", "Europe/Dublin", "America/New_York", "Asia/Kolkata",
                 "Australia/Lord_Howe", "Pacific/Apia", ":Africa/Casablanca",
                 "CET-1CEST,M3.5.0,M10.5.0/3", "Nowhere/Else")),
    *({"name": "time-zones-property-" + tz.replace("/", "-").replace(":", "").replace("+", "p"),
       "main": "TimeZones", "options": ["-Duser.timezone=" + tz], "env": {"TZ": "Asia/Tokyo"}}
      for tz in ("Europe/Dublin", "America/New_York", "Pacific/Apia", "GMT+05:30", "PST",
                 "Nowhere/Else")),
    {"name": "time-zones-simple", "main": "SimpleTimeZones", "env": {"TZ": "UTC"}},
    # Calendar and GregorianCalendar: seeded instants, set/add/roll scripts, the cutover, week
    # data and display names of the carried locales, Calendar.Builder; two seeds. The locale data
    # are Java 8's, which java 17 gives under COMPAT.
    {"name": "calendars", "main": "Calendars", "env": {"TZ": "UTC"},
     "java_options": ["-Djava.locale.providers=COMPAT"]},
    {"name": "calendars-seeded", "main": "Calendars", "args": ["3000", "7"],
     "env": {"TZ": "America/New_York"}, "java_options": ["-Djava.locale.providers=COMPAT"]},
    {"name": "format-basics", "main": "FormatBasics"},
    {"name": "currencies", "main": "Currencies",
     "java_options": ["-Djava.locale.providers=COMPAT"]},
    # Locale without locale data: java's default is pinned to our "en".
    {"name": "locales", "main": "Locales",
     "java_options": ["-Duser.language=en", "-Duser.country=", "-Duser.variant="]},
    {"name": "language", "main": "Language"},
    {"name": "language-ea", "main": "Language", "options": ["-ea"]},
    {"name": "stdin-lines", "main": "StdinLines"},
    {"name": "strings", "main": "Strings"},
    # java.util.regex: the tables and 1500 seeded random patterns, then a second seed.
    {"name": "regexes", "main": "Regexes"},
    {"name": "regexes-seeded", "main": "Regexes", "args": ["3000", "12"]},
    {"name": "util-classes", "main": "UtilClasses"},
    # java.util's collections beyond the first slice: a table of edge cases and errors, then
    # seeded scripts over every view (arguments: seeds and operations per seed, 3 and 1500 by
    # default; the full run, "6 10000", is a command of tests/javarun/README.md).
    {"name": "sorted-collections", "main": "SortedCollections"},
    {"name": "queues", "main": "Queues"},
    {"name": "bits-and-enums", "main": "BitsAndEnums"},
    {"name": "small-utilities", "main": "SmallUtilities"},
    {"name": "collection-views", "main": "CollectionViews"},
    {"name": "weak-maps", "main": "WeakMaps"},
    {"name": "concurrent-maps", "main": "ConcurrentMaps"},
    {"name": "concurrent-maps-seeded", "main": "ConcurrentMaps", "args": ["24", "600", "16"]},
    {"name": "copy-on-write-lists", "main": "CopyOnWriteLists"},
    {"name": "copy-on-write-lists-seeded", "main": "CopyOnWriteLists", "args": ["20", "800", "16"]},
    {"name": "linked-queues", "main": "LinkedQueues"},
    {"name": "linked-queues-seeded", "main": "LinkedQueues", "args": ["20", "1000", "8"]},
    {"name": "skip-lists", "main": "SkipLists"},
    {"name": "skip-lists-seeded", "main": "SkipLists", "args": ["20", "600", "16"]},
    {"name": "wrappers", "main": "Wrappers"},
    # java.math: tables of edge and seeded random operands through every member of BigInteger
    # and BigDecimal (values of thousands of digits, seeded random primes whose draws are
    # java's), and Formatter with BigInteger and BigDecimal arguments. The last two print
    # BigDecimal texts, decimal fractions of any length: java's float-text check skips them.
    {"name": "big-integers", "main": "BigIntegers"},
    {"name": "big-decimals", "main": "BigDecimals", "decimal_texts": True},
    {"name": "big-formats", "main": "BigFormats", "decimal_texts": True},
    # Language and virtual-machine behaviour.
    {"name": "float-math", "main": "FloatMath"},
    {"name": "strict-math", "main": "StrictMathTable"},
    # The class library's numeric and text tables (integers in every radix, Character, String,
    # the wrapper caches, Math, seeded Random).
    {"name": "tables-ints", "main": "LibraryTables", "args": ["ints"]},
    {"name": "tables-chars", "main": "LibraryTables", "args": ["chars"]},
    {"name": "tables-strings", "main": "LibraryTables", "args": ["strings"]},
    {"name": "tables-caches", "main": "LibraryTables", "args": ["caches"]},
    {"name": "tables-math", "main": "LibraryTables", "args": ["math"]},
    {"name": "tables-random", "main": "LibraryTables", "args": ["random"]},
    # Float and double text and parsing on request (the checker drives it with 10^4 to 10^6
    # values: tests/classlib's javarun.number_text_through_qrun); here a few fixed queries.
    {"name": "number-text", "main": "NumberText", "stdin": NUMBER_QUERIES},
    {"name": "array-edges", "main": "ArrayEdges"},
    {"name": "init-order", "main": "InitOrder"},
    {"name": "loading", "main": "Loading"},
    {"name": "lazy-types", "main": "LazyTypes"},
    {"name": "late-types", "main": "LateTypes"},
    {"name": "switches", "main": "Switches"},
    {"name": "dispatch", "main": "Dispatch"},
    {"name": "app-classes", "main": "AppClasses"},
    # Class signers set by a defining loader; generic signatures through reflection.
    {"name": "signers", "main": "Signers"},
    {"name": "generic-types", "main": "GenericTypes"},
    # Annotations through reflection.
    {"name": "annotations", "main": "Annotations"},
    {"name": "boxing", "main": "Boxing"},
    # Field get and set, java.lang.reflect.Array.
    {"name": "reflect-fields", "main": "ReflectFields"},
    {"name": "reflect-arrays", "main": "ReflectArrays"},
    # Method.invoke, Constructor.newInstance, Class.newInstance, getMethods, getFields; Proxy.
    {"name": "reflect-calls", "main": "ReflectCalls"},
    {"name": "proxies", "main": "Proxies"},
    {"name": "recursion", "main": "Recursion"},
    {"name": "identity", "main": "Identity"},
    {"name": "functions", "main": "Functions"},
    # java.util.stream over objects, Collectors and the spliterators.
    {"name": "stream-pipelines", "main": "StreamPipelines"},
    # IntStream, LongStream and DoubleStream, and the stream members of String, BufferedReader,
    # Pattern, Random, BitSet and Map.Entry.
    {"name": "primitive-streams", "main": "PrimitiveStreams"},
    {"name": "method-types", "main": "MethodTypes"},
    {"name": "handle-info", "main": "HandleInfo"},
    {"name": "lambdas", "main": "Lambdas"},
    {"name": "comparator-chains", "main": "ComparatorChains"},
    {"name": "lambda-races", "main": "LambdaRaces"},
    {"name": "self-typed-lambdas", "main": "SelfTypedLambdas"},
    {"name": "serial-lambdas", "main": "SerialLambdas"},
    {"name": "method-handles", "main": "MethodHandlesTour"},
    {"name": "handle-constants", "main": "HandleConstants"},
    {"name": "handle-races", "main": "HandleRaces"},
    {"name": "call-sites", "main": "CallSites"},
    {"name": "runtime-raises", "main": "RuntimeRaises"},
    # java.util.concurrent.atomic: every member on one thread, the field updaters' checks and
    # texts, then counters over every class raced by 8, then 32 threads; totals are exact.
    {"name": "atomics", "main": "AtomicsTour"},
    {"name": "atomics-race-32", "main": "AtomicsTour", "args": ["32", "20000"]},
    # java.util.concurrent.locks, TimeUnit and the package's exceptions: tables, fixed hand-off
    # sequences, timed waits that run out, interrupts, then locks raced by 8, 16 and 32 threads
    # under a watchdog that ends the run with status 3 when nothing moves for 30 s.
    {"name": "locks", "main": "LocksTour"},
    {"name": "locks-race-16", "main": "LocksTour", "args": ["16", "20000"]},
    {"name": "locks-race-32", "main": "LocksTour", "args": ["32", "10000"]},
    # java.util.concurrent's synchronizers (CountDownLatch, Semaphore, CyclicBarrier, Phaser,
    # Exchanger, ThreadLocalRandom), every BlockingQueue, and the executors: tables, hand-offs,
    # interrupts and timeouts of blocked calls, then races of 8 to 32 threads whose totals and
    # invariants must hold, under a watchdog that ends the run with status 3 after 30 s still.
    {"name": "synchronizers", "main": "Synchronizers"},
    {"name": "synchronizers-race-16", "main": "Synchronizers", "args": ["16", "4000"]},
    {"name": "synchronizers-race-32", "main": "Synchronizers", "args": ["32", "2000"]},
    {"name": "blocking-queues", "main": "BlockingQueues"},
    {"name": "blocking-queues-race-8", "main": "BlockingQueues", "args": ["8", "5000"]},
    {"name": "blocking-queues-race-16", "main": "BlockingQueues", "args": ["16", "2000"]},
    {"name": "thread-pools", "main": "ThreadPools"},
    {"name": "thread-pools-race-32", "main": "ThreadPools", "args": ["32", "2000"]},
    # The common pool's parallelism is fixed: it is what the program prints.
    {"name": "fork-join", "main": "ForkJoinTour",
     "options": ["-Djava.util.concurrent.ForkJoinPool.common.parallelism=3"]},
    {"name": "fork-join-race-32", "main": "ForkJoinTour", "args": ["32"]},
    {"name": "completable-futures", "main": "CompletableFutures",
     "options": ["-Djava.util.concurrent.ForkJoinPool.common.parallelism=3"]},
    {"name": "completable-futures-race-32", "main": "CompletableFutures", "args": ["32"]},
    # The default executor: the common pool above parallelism 1, else a thread per task.
    {"name": "completable-futures-default-1", "main": "CompletableFutures", "args": ["default"],
     "options": ["-Djava.util.concurrent.ForkJoinPool.common.parallelism=1"]},
    {"name": "completable-futures-default-3", "main": "CompletableFutures", "args": ["default"],
     "options": ["-Djava.util.concurrent.ForkJoinPool.common.parallelism=3"]},
    {"name": "concurrent-collectors", "main": "ConcurrentCollectors"},
    {"name": "threads", "main": "Threads"},
    # Thread.getState of threads held in a monitor, wait, sleep, join and park.
    {"name": "thread-states", "main": "ThreadStates"},
    # Thread.suspend around System.gc() while the suspended thread allocates; a hang is killed
    # after the time-out and fails.
    {"name": "suspend-collect", "main": "SuspendCollect", "args": ["400"], "options": [HEAP],
     "timeout": 60},
    {"name": "uncaught-escape", "main": "UncaughtEscape", "status": 1},
    {"name": "thread-subclasses", "main": "ThreadSubclasses"},
    {"name": "exit-from-main", "main": "Exits", "args": ["main"], "status": 3},
    {"name": "exit-from-daemon", "main": "Exits", "args": ["daemon"], "status": 7},
    {"name": "exit-after-last-thread", "main": "Exits", "args": ["last"]},
    {"name": "halt", "main": "Exits", "args": ["halt"], "status": 4},
    {"name": "uncaught-plain", "main": "Uncaught", "args": ["plain"], "status": 1},
    {"name": "uncaught-caused", "main": "Uncaught", "args": ["caused"], "status": 1},
    {"name": "uncaught-init", "main": "Uncaught", "args": ["init"], "status": 1},
    {"name": "uncaught-npe", "main": "Uncaught", "args": ["npe"], "status": 1},
    {"name": "uncaught-index", "main": "Uncaught", "args": ["index"], "status": 1},
    {"name": "uncaught-cast", "main": "Uncaught", "args": ["cast"], "status": 1},
    {"name": "uncaught-store", "main": "Uncaught", "args": ["store"], "status": 1},
    {"name": "uncaught-divide", "main": "Uncaught", "args": ["divide"], "status": 1},
    {"name": "uncaught-error", "main": "Uncaught", "args": ["error"], "status": 1},
    {"name": "uncaught-null-message", "main": "Uncaught", "args": ["null-message"],
     "status": 1},
    {"name": "unicode", "main": "Unicode",
     "args": ["caf\u00e9", "\U0001f600x", "\u00ff\u00fe", ""]},
    {"name": "stdin", "main": "StdinEcho",
     "stdin": "12 apples\n\u00fcber 30\n\n-2 x 10\r\nno newline 5"},
    {"name": "stdin-empty-line", "main": "StdinEcho", "stdin": "\n"},
    # Scanner: token tables, scripts over a reader that delivers one character per read, and
    # Scanner on System.in through a pipe, with an input larger than the pipe holds.
    {"name": "scanner-tables", "main": "ScannerTables", "java_options": [COMPAT_LOCALES]},
    {"name": "scanner-stdin", "main": "ScannerStdin", "stdin": SCANNER_INPUT},
    {"name": "scanner-stdin-big", "main": "ScannerStdin", "stdin": SCANNER_BIG_INPUT},
    {"name": "scanner-stdin-lines", "main": "ScannerStdin", "args": ["lines"],
     "stdin": SCANNER_INPUT + "\r\n# crlf\n\u2028x\r" + SCANNER_BIG_INPUT},
    {"name": "scanner-stdin-empty", "main": "ScannerStdin"},
    # The smaller java.io classes, StreamTokenizer tables and pipes between threads.
    {"name": "io-extras", "main": "IoExtras"},
    # UUID, Observable, the event types and Timer; seeded SplittableRandom sequences.
    {"name": "util-extras", "main": "UtilExtras"},
    {"name": "split-randoms", "main": "SplitRandoms"},
    # Child processes through ProcessBuilder and Runtime.exec: a /bin/sh -c table.
    {"name": "processes", "main": "Processes"},
    # ServiceLoader over META-INF/services files of a class-path directory.
    {"name": "service-loaders", "main": "ServiceLoaders"},
    # ResourceBundle: candidate locales, class and properties bundles, fallback and texts.
    {"name": "bundles", "main": "Bundles", "java_options": [COMPAT_LOCALES]},
    # System.console() without a terminal (tests/javarun/console_pty.py runs it in one).
    {"name": "console-none", "main": "ConsoleSession"},
    # Assertions: the status of Asserts, Asserts$Nested, pa.Checker and pa.sub.Deep.
    {"name": "asserts-default", "main": "Asserts"},
    {"name": "asserts-ea", "main": "Asserts", "options": ["-ea"]},
    {"name": "asserts-enableassertions", "main": "Asserts", "options": ["-enableassertions"]},
    {"name": "asserts-ea-da", "main": "Asserts", "options": ["-ea", "-da"]},
    {"name": "asserts-package", "main": "Asserts", "options": ["-ea:pa..."]},
    {"name": "asserts-subpackage", "main": "Asserts", "options": ["-ea:pa.sub..."]},
    {"name": "asserts-unnamed-package", "main": "Asserts", "options": ["-ea:..."]},
    {"name": "asserts-class", "main": "Asserts", "options": ["-ea:Asserts"]},
    {"name": "asserts-nested-class", "main": "Asserts", "options": ["-ea:Asserts$Nested"]},
    {"name": "asserts-ea-except-package", "main": "Asserts", "options": ["-ea", "-da:pa..."]},
    {"name": "asserts-package-except-class", "main": "Asserts",
     "options": ["-ea:pa...", "-da:pa.sub.Deep"]},
    {"name": "asserts-system-only", "main": "Asserts", "options": ["-esa"]},
    {"name": "asserts-fail", "main": "Asserts", "args": ["fail"], "options": ["-ea"],
     "status": 1},
    {"name": "asserts-fail-disabled", "main": "Asserts", "args": ["fail"]},
    {"name": "properties", "main": "Props",
     "args": ["one", "", "two words", "k=v", "-ea", "\u00e9"],
     "options": ["-Dcorpus.a=alpha", "-Dcorpus.empty=", "-Dcorpus.eq=x=y=z", "-Dcorpus.twice=1",
                 "-Dcorpus.twice=2", "-Dcorpus.blank=a b", "-Dcorpus.number=42",
                 "-Dcorpus.flag=TRUE"]},
    {"name": "properties-none", "main": "Props"},
    # The line separator every writer of lines uses: the default, and three given by -D.
    {"name": "line-separators", "main": "LineSeparators"},
    {"name": "line-separators-crlf", "main": "LineSeparators",
     "options": ["-Dline.separator=\r\n"]},
    {"name": "line-separators-custom", "main": "LineSeparators", "options": ["-Dline.separator=XY"]},
    {"name": "line-separators-empty", "main": "LineSeparators", "options": ["-Dline.separator="]},
    {"name": "oom-uncaught", "main": "OomUncaught", "options": [HEAP], "status": 1},
    # The collector's programs.
    {"name": "binary-trees", "main": "BinaryTrees", "args": ["14"], "options": [HEAP]},
    {"name": "list-churn", "main": "ListChurn", "options": [HEAP]},
    {"name": "parallel-alloc", "main": "ParallelAlloc", "options": [HEAP]},
    {"name": "weak-round", "main": "WeakRound", "options": [HEAP]},
    {"name": "oom-continue", "main": "OomContinue", "options": [HEAP]},
    {"name": "oom-released", "main": "OomReleased", "options": [HEAP]},
    {"name": "oom-released-64m", "main": "OomReleased", "options": ["-Xmx64m"]},
    {"name": "finalize-round", "main": "FinalizeRound", "options": [HEAP]},
    {"name": "system-threads", "main": "SystemThreads", "options": [HEAP]},
    {"name": "finalizer-blocked", "main": "FinalizerBlocked", "options": [HEAP]},
]

for _name, _main, _args in (("binary-trees", "BinaryTrees", ["14"]),
                            ("list-churn", "ListChurn", []),
                            ("parallel-alloc", "ParallelAlloc", []),
                            ("weak-round", "WeakRound", []),
                            ("oom-continue", "OomContinue", [])):
    for _option in ("vex.gc.trace", "vex.gc.heap.check"):
        CASES.append({"name": f"{_name}-{_option.rsplit('.', 1)[-1]}", "main": _main,
                      "args": _args, "options": [HEAP, f"-D{_option}=true"],
                      "stderr": "ignore", "why": COLLECTOR_DIAGNOSTICS})
