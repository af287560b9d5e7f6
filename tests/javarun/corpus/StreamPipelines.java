import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Comparator;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.LinkedList;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.PrimitiveIterator;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.function.Supplier;
import java.util.stream.Collector;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.stream.StreamSupport;

/** Streams of objects: every operation, laziness, short-circuits, reuse errors, collectors. */
public class StreamPipelines {
  // Written out: Comparator's factories are not part of this round.
  static final Comparator<String> BY_LENGTH = (a, b) -> Integer.compare(a.length(), b.length());
  static final Comparator<String> REVERSE = (a, b) -> b.compareTo(a);
  static final Comparator<String> NATURAL = (a, b) -> a.compareTo(b);

  static void show(String label, Object value) {
    System.out.println(label + ": " + value);
  }

  static void fails(String label, Runnable r) {
    try {
      r.run();
      System.out.println(label + ": no exception");
    } catch (RuntimeException e) {
      System.out.println(label + ": " + e.getClass().getName() + ": " + e.getMessage());
    }
  }

  static List<String> words() {
    return Arrays.asList("pear", "apple", "fig", "banana", "kiwi", "apple", "cherry", "date",
        "fig", "grape");
  }

  public static void main(String[] args) {
    intermediate();
    terminal();
    laziness();
    sources();
    reuse();
    collectors();
    spliterators();
  }

  static void intermediate() {
    show("filter-map", words().stream().filter(w -> w.length() > 4).map(String::toUpperCase)
        .collect(Collectors.toList()));
    show("flatMap", Stream.of("a b", "c", "", "d e f").flatMap(s -> Arrays.stream(s.split(" ")))
        .collect(Collectors.toList()));
    show("flatMap-null", Stream.of(1, 2, 3).flatMap(i -> i == 2 ? null : Stream.of(i, i * 10))
        .collect(Collectors.toList()));
    show("distinct", words().stream().distinct().collect(Collectors.toList()));
    show("distinct-null", Stream.of("x", null, "x", null, "y").distinct()
        .collect(Collectors.toList()));
    show("sorted", words().stream().sorted().collect(Collectors.toList()));
    show("sorted-cmp", words().stream().sorted(BY_LENGTH)
        .collect(Collectors.toList()));
    show("sorted-rev", words().stream().sorted(REVERSE).limit(3)
        .collect(Collectors.toList()));
    show("limit-skip", words().stream().skip(2).limit(4).collect(Collectors.toList()));
    show("skip-all", words().stream().skip(100).collect(Collectors.toList()));
    show("limit-0", words().stream().limit(0).collect(Collectors.toList()));
    fails("limit-neg", () -> words().stream().limit(-1));
    fails("skip-neg", () -> words().stream().skip(-3));
    try {
      Stream.of(new Object(), new Object()).sorted().collect(Collectors.toList());
      System.out.println("sorted-not-comparable: no exception");
    } catch (ClassCastException e) {
      System.out.println("sorted-not-comparable: ClassCastException");
    }
    show("unordered", words().stream().unordered().sequential().count());
  }

  static void terminal() {
    StringBuilder sb = new StringBuilder();
    words().stream().forEach(w -> sb.append(w.charAt(0)));
    words().stream().forEachOrdered(w -> sb.append(w.length()));
    show("forEach", sb);
    show("toArray", Arrays.toString(words().stream().toArray()));
    String[] typed = words().stream().filter(w -> w.startsWith("f")).toArray(String[]::new);
    show("toArray-typed", typed.getClass().getSimpleName() + Arrays.toString(typed));
    fails("toArray-wrong-size", () -> Stream.of("a", "b").toArray(n -> new String[n + 1]));
    show("reduce-id", Stream.of(1, 2, 3, 4).reduce(10, Integer::sum));
    show("reduce-opt", Stream.of(1, 2, 3, 4).reduce(Integer::max));
    show("reduce-empty", Stream.<Integer>empty().reduce(Integer::max));
    show("reduce-3", words().stream().reduce(0, (n, w) -> n + w.length(), Integer::sum));
    show("collect-3", words().stream().collect(StringBuilder::new, StringBuilder::append,
        StringBuilder::append));
    show("min", words().stream().min(BY_LENGTH));
    show("max", words().stream().max(BY_LENGTH));
    show("max-empty", Stream.<String>empty().max(NATURAL));
    show("count", words().stream().count());
    show("anyMatch", words().stream().anyMatch(w -> w.startsWith("k")));
    show("allMatch", words().stream().allMatch(w -> w.length() > 2));
    show("noneMatch", words().stream().noneMatch(w -> w.isEmpty()));
    show("allMatch-empty", Stream.empty().allMatch(x -> false));
    show("anyMatch-empty", Stream.empty().anyMatch(x -> true));
    show("findFirst", words().stream().filter(w -> w.contains("an")).findFirst());
    show("findAny-empty", words().stream().filter(w -> w.contains("zz")).findAny());
    fails("findFirst-null", () -> Stream.of(null, "a").findFirst());
    fails("reduce-null", () -> Stream.of((String) null).reduce((a, b) -> a));
    Iterator<String> it = words().stream().map(w -> w.substring(0, 2)).sorted().iterator();
    StringBuilder its = new StringBuilder();
    while (it.hasNext()) {
      its.append(it.next()).append(',');
    }
    show("iterator", its);
    Spliterator<String> sp = words().stream().filter(w -> w.length() == 4).spliterator();
    StringBuilder sps = new StringBuilder();
    while (sp.tryAdvance(w -> sps.append(w).append(';'))) {
    }
    show("spliterator", sps);
  }

  static void laziness() {
    List<String> log = new ArrayList<>();
    Stream<String> s = words().stream().peek(w -> log.add("peek " + w))
        .filter(w -> w.length() == 3).peek(w -> log.add("kept " + w));
    log.add("built");
    show("first", s.findFirst());
    show("log", log);
    log.clear();
    words().stream().peek(w -> log.add(w)).limit(2).forEach(w -> log.add("=" + w));
    show("limit-peek", log);
    log.clear();
    words().stream().peek(w -> log.add(w)).sorted().peek(w -> log.add("s" + w)).limit(2)
        .forEach(w -> { });
    show("sorted-peek", log);
    log.clear();
    show("count-peek", words().stream().filter(w -> w.length() > 3).peek(w -> log.add(w))
        .count() + " " + log.size());
    log.clear();
    show("anyMatch-peek", words().stream().peek(w -> log.add(w)).anyMatch(w -> w.equals("fig"))
        + " " + log);
    // Short-circuits on infinite streams.
    show("iterate-limit", Stream.iterate(1, x -> x * 3).limit(8).collect(Collectors.toList()));
    show("iterate-find", Stream.iterate(1, x -> x + 7).filter(x -> x % 5 == 0).findFirst());
    int[] counter = {0};
    show("generate-limit", Stream.generate(() -> counter[0]++).limit(5)
        .collect(Collectors.toList()));
    show("generate-any", Stream.generate(() -> "z").anyMatch(z -> z.equals("z")));
    // An infinite inner stream under a short-circuit (Java 8 itself would hang here).
    show("flatMap-infinite", Stream.of(1, 2).flatMap(i -> Stream.iterate(i, x -> x + 2))
        .limit(4).collect(Collectors.toList()));
    show("flatMap-infinite-find", Stream.of("q").flatMap(q -> Stream.generate(() -> q))
        .findFirst());
    List<String> closes = new ArrayList<>();
    show("flatMap-closes", Stream.of("a", "b").flatMap(x -> Stream.of(x, x)
        .onClose(() -> closes.add("closed " + x))).collect(Collectors.joining()) + " " + closes);
    show("iterate-lazy", Stream.iterate("a", x -> {
      log.add("f(" + x + ")");
      return x + "a";
    }).limit(3).collect(Collectors.toList()) + " " + log.subList(log.size() - 2, log.size()));
  }

  static void sources() {
    show("of-one", Stream.of("solo").collect(Collectors.toList()));
    show("empty", Stream.empty().count());
    show("arrays-range", Arrays.stream(new String[] {"a", "b", "c", "d"}, 1, 3)
        .collect(Collectors.toList()));
    show("concat", Stream.concat(Stream.of(1, 2), Stream.of(3)).collect(Collectors.toList()));
    List<String> closes = new ArrayList<>();
    Stream<Integer> cc = Stream.concat(Stream.of(1).onClose(() -> closes.add("a")),
        Stream.of(2).onClose(() -> closes.add("b")));
    cc.close();
    show("concat-close", closes);
    Stream.Builder<String> b = Stream.builder();
    b.add("x").add("y").accept("z");
    show("builder", b.build().collect(Collectors.toList()));
    fails("builder-after-build", () -> b.add("w"));
    show("treeset", new TreeSet<>(words()).stream().collect(Collectors.joining("|")));
    show("linkedlist", new LinkedList<>(words()).stream().skip(8).collect(Collectors.toList()));
    show("arraydeque", new ArrayDeque<>(words()).stream().limit(2).collect(Collectors.toList()));
    Map<String, Integer> tm = new TreeMap<>();
    for (String w : words()) {
      tm.merge(w, 1, Integer::sum);
    }
    show("map-entries", tm.entrySet().stream().filter(e -> e.getValue() > 1)
        .map(e -> e.getKey() + "x" + e.getValue()).collect(Collectors.toList()));
    show("map-keys", tm.keySet().stream().map(String::length).collect(Collectors.toList()));
    show("map-values", tm.values().stream().reduce(0, Integer::sum));
    show("parallel-flag", words().parallelStream().isParallel() + " "
        + words().stream().parallel().sequential().isParallel());
    show("parallel-result", words().parallelStream().map(String::length).reduce(0, Integer::sum));
    show("support", StreamSupport.stream(Arrays.asList(5, 6, 7).spliterator(), false)
        .map(x -> x * x).collect(Collectors.toList()));
    Supplier<Spliterator<String>> late = () -> {
      System.out.println("supplier called");
      return Arrays.asList("late").spliterator();
    };
    Stream<String> ls = StreamSupport.stream(late, Spliterator.ORDERED, false);
    System.out.println("before terminal");
    show("supplier", ls.collect(Collectors.toList()));
    Iterable<Integer> iterable = () -> Arrays.asList(3, 1, 2).iterator();
    show("iterable", StreamSupport.stream(iterable.spliterator(), false).sorted()
        .collect(Collectors.toList()));
  }

  static void reuse() {
    Stream<String> s = words().stream();
    s.count();
    fails("reuse-terminal", () -> s.count());
    Stream<String> t = words().stream();
    t.map(String::length);
    fails("reuse-intermediate", () -> t.filter(x -> true));
    Stream<String> u = words().stream();
    u.close();
    fails("after-close", () -> u.forEach(x -> { }));
    Stream<String> v = words().stream();
    v.iterator();
    fails("after-iterator", () -> v.iterator());
    List<String> log = new ArrayList<>();
    Stream<String> w = Stream.of("a").onClose(() -> log.add("one")).onClose(() -> log.add("two"));
    w.close();
    w.close();
    show("close-order", log);
    try (Stream<String> r = Stream.of("a").onClose(() -> {
      throw new IllegalStateException("first");
    }).onClose(() -> {
      throw new IllegalArgumentException("second");
    })) {
      r.count();
    } catch (IllegalStateException e) {
      show("close-failure", e.getMessage() + " suppressed " + Arrays.toString(e.getSuppressed()));
    }
    fails("onClose-null", () -> Stream.of(1).onClose(null));
    fails("map-null", () -> Stream.of(1).map(null));
  }

  static <K, V> TreeMap<K, V> sortedMap(Map<K, V> m) {
    return new TreeMap<>(m);
  }

  static void collectors() {
    show("toList", words().stream().collect(Collectors.toList()));
    show("toSet", new TreeSet<>(words().stream().collect(Collectors.toSet())));
    show("toCollection", words().stream().collect(Collectors.toCollection(TreeSet::new)));
    show("toMap", sortedMap(Stream.of("a", "bb", "ccc").collect(Collectors.toMap(x -> x,
        String::length))));
    // Java 8's text names the existing value only; java 17's goes on: compare the common start.
    try {
      words().stream().collect(Collectors.toMap(w -> w.charAt(0), w -> w));
    } catch (IllegalStateException e) {
      show("toMap-duplicate", e.getMessage().startsWith("Duplicate key a"));
    }
    show("toMap-merge", sortedMap(words().stream().collect(Collectors.toMap(String::length,
        w -> w, (a, c) -> a + "+" + c))));
    show("toMap-supplier", words().stream().collect(Collectors.toMap(w -> w, String::length,
        (a, c) -> a + c, LinkedHashMap::new)));
    show("joining", words().stream().collect(Collectors.joining()));
    show("joining-delim", words().stream().limit(3).collect(Collectors.joining(", ")));
    show("joining-full", words().stream().limit(3).collect(Collectors.joining("-", "<", ">")));
    show("joining-empty", Stream.<String>empty().collect(Collectors.joining(",", "[", "]")));
    show("groupingBy", sortedMap(words().stream().collect(Collectors.groupingBy(String::length))));
    show("groupingBy-counting", sortedMap(words().stream().collect(
        Collectors.groupingBy(w -> w.charAt(0), Collectors.counting()))));
    show("groupingBy-tree-set", words().stream().collect(Collectors.groupingBy(String::length,
        TreeMap::new, Collectors.toCollection(TreeSet::new))));
    show("groupingBy-nested", words().stream().collect(Collectors.groupingBy(String::length,
        TreeMap::new, Collectors.groupingBy(w -> w.charAt(0), TreeMap::new,
            Collectors.mapping(String::toUpperCase, Collectors.joining("/"))))));
    fails("groupingBy-null-key", () -> Stream.of("a", "b").collect(
        Collectors.groupingBy(x -> x.equals("b") ? null : x)));
    show("partitioningBy", words().stream().collect(Collectors.partitioningBy(
        w -> w.length() > 4)));
    show("partitioningBy-down", words().stream().collect(Collectors.partitioningBy(
        w -> w.contains("a"), Collectors.counting())));
    Map<Boolean, List<String>> empty = Stream.<String>empty().collect(
        Collectors.partitioningBy(w -> true));
    show("partitioningBy-empty", empty + " " + empty.get(true) + " " + empty.containsKey(false)
        + " " + empty.size());
    show("counting", words().stream().collect(Collectors.counting()));
    show("summingInt", words().stream().collect(Collectors.summingInt(String::length)));
    show("summingLong", words().stream().collect(Collectors.summingLong(w -> w.length() * 1000000000L)));
    show("summingDouble", Stream.of(0.1, 0.2, 0.3, 1e100, -1e100).collect(
        Collectors.summingDouble(d -> d)));
    show("averagingInt", words().stream().collect(Collectors.averagingInt(String::length)));
    show("averagingLong", words().stream().collect(Collectors.averagingLong(String::length)));
    show("averagingDouble", Stream.of(0.1, 0.2, 0.4).collect(Collectors.averagingDouble(d -> d)));
    show("averaging-empty", Stream.<String>empty().collect(Collectors.averagingInt(String::length)));
    show("summarizingInt", words().stream().collect(Collectors.summarizingInt(String::length)));
    show("summarizingLong", words().stream().collect(Collectors.summarizingLong(String::length)));
    show("summarizingDouble", Stream.of(1.5, 2.25, -3.0).collect(
        Collectors.summarizingDouble(d -> d)));
    show("mapping", words().stream().collect(Collectors.mapping(w -> w.charAt(0),
        Collectors.toList())));
    show("reducing-id", words().stream().collect(Collectors.reducing("", (a, c) -> a + c.charAt(0))));
    show("reducing-opt", words().stream().collect(Collectors.reducing((a, c) -> a.compareTo(c) > 0 ? a : c)));
    show("reducing-map", words().stream().collect(Collectors.reducing(0, String::length, Integer::max)));
    show("collectingAndThen", words().stream().collect(Collectors.collectingAndThen(
        Collectors.toList(), Collections::unmodifiableList)).size());
    show("minBy", words().stream().collect(Collectors.minBy(BY_LENGTH)));
    show("maxBy", words().stream().collect(Collectors.maxBy(BY_LENGTH)));
    show("maxBy-empty", Stream.<String>empty().collect(Collectors.maxBy(NATURAL)));
    show("chars-toList", Collectors.toList().characteristics());
    show("chars-toSet", new TreeSet<>(Collectors.toSet().characteristics()));
    show("chars-joining", Collectors.joining().characteristics());
    show("chars-andThen", Collectors.collectingAndThen(Collectors.toList(), x -> x)
        .characteristics());
    Collector<String, StringBuilder, String> custom = Collector.of(StringBuilder::new,
        StringBuilder::append, StringBuilder::append, StringBuilder::toString);
    show("of-finisher", words().stream().limit(3).collect(custom) + " "
        + custom.characteristics());
    Collector<String, List<String>, List<String>> plain = Collector.of(ArrayList::new, List::add,
        (l, r) -> {
          l.addAll(r);
          return l;
        }, Collector.Characteristics.UNORDERED);
    show("of-plain", words().stream().skip(7).collect(plain) + " "
        + new TreeSet<>(plain.characteristics()));
    show("grouping-summing", sortedMap(words().stream().collect(Collectors.groupingBy(
        w -> w.length() % 3, Collectors.summingInt(String::length)))));
    show("grouping-hash", words().stream().collect(Collectors.groupingBy(String::length,
        Collectors.toCollection(TreeSet::new))));
  }

  static void spliterators() {
    Spliterator<String> s = Arrays.asList("a", "b", "c", "d", "e").spliterator();
    show("list-chars", Integer.toHexString(s.characteristics()) + " size " + s.estimateSize()
        + " exact " + s.getExactSizeIfKnown());
    Spliterator<String> half = s.trySplit();
    StringBuilder sb = new StringBuilder();
    half.forEachRemaining(sb::append);
    sb.append('|');
    s.forEachRemaining(sb::append);
    show("split", sb + " " + half.estimateSize() + " " + s.estimateSize());
    Spliterator<String> arr = Spliterators.spliterator(new Object[] {"x", "y", "z"}, 1, 3,
        Spliterator.ORDERED);
    show("array-chars", Integer.toHexString(arr.characteristics()) + " " + arr.estimateSize());
    fails("array-range", () -> Spliterators.spliterator(new Object[2], 1, 3, 0));
    fails("array-order", () -> Spliterators.spliterator(new Object[2], 2, 1, 0));
    Spliterator<Integer> unk = Spliterators.spliteratorUnknownSize(
        Arrays.asList(1, 2, 3).iterator(), Spliterator.NONNULL);
    show("unknown", Integer.toHexString(unk.characteristics()) + " " + unk.estimateSize() + " "
        + unk.getExactSizeIfKnown());
    Spliterator<String> ts = new TreeSet<>(Arrays.asList("q", "p")).spliterator();
    show("treeset-sorted", ts.hasCharacteristics(Spliterator.SORTED) + " " + ts.getComparator());
    Spliterator<String> rs = new TreeSet<String>(REVERSE).spliterator();
    show("treeset-comparator", rs.getComparator() == REVERSE);
    fails("unsorted-comparator", () -> Arrays.asList(1).spliterator().getComparator());
    Iterator<Integer> back = Spliterators.iterator(Arrays.asList(7, 8).spliterator());
    show("iterator-adapter", back.next() + " " + back.next() + " " + back.hasNext());
    fails("iterator-adapter-end", () -> back.next());
    Spliterator.OfInt ints = Spliterators.spliterator(new int[] {4, 5, 6, 7}, 0);
    StringBuilder ib = new StringBuilder();
    ints.tryAdvance((int i) -> ib.append(i));
    ints.tryAdvance((Integer i) -> ib.append("boxed" + i));
    ints.forEachRemaining((int i) -> ib.append(i));
    show("int-spliterator", ib);
    PrimitiveIterator.OfLong longs = Spliterators.iterator(Spliterators.spliterator(
        new long[] {1L << 40, -2}, 0));
    show("long-iterator", longs.nextLong() + " " + longs.next() + " " + longs.hasNext());
    Spliterator.OfDouble ds = Spliterators.spliterator(new double[] {0.5, 1.5, 2.5}, 1, 3, 0);
    StringBuilder db = new StringBuilder();
    ds.forEachRemaining((double d) -> db.append(d).append(' '));
    show("double-spliterator", db);
    Spliterator<Integer> big = new Spliterators.AbstractSpliterator<Integer>(3000, Spliterator.SIZED) {
      int next = 0;

      @Override
      public boolean tryAdvance(java.util.function.Consumer<? super Integer> action) {
        if (next >= 3000) {
          return false;
        }
        action.accept(next++);
        return true;
      }
    };
    Spliterator<Integer> prefix = big.trySplit();
    show("abstract-split", prefix.estimateSize() + " " + big.estimateSize() + " "
        + Integer.toHexString(big.characteristics()));
    show("empty", Spliterators.emptySpliterator().estimateSize() + " "
        + Spliterators.emptyIntSpliterator().tryAdvance((int i) -> { }));
    HashSet<Integer> hs = new HashSet<>(Arrays.asList(3, 1, 2));
    show("hashset-stream", hs.stream().map(i -> i * 2).collect(Collectors.toList()));
    HashMap<String, Integer> hm = new HashMap<>();
    hm.put("one", 1);
    hm.put("two", 2);
    show("hashmap-values", hm.values().stream().sorted().collect(Collectors.toList()));
    show("optional", Optional.of(3).map(x -> x + 1));
    // Characteristics of the collections' own spliterators.
    HashMap<String, Integer> hm3 = new HashMap<>();
    LinkedHashMap<String, Integer> lhm = new LinkedHashMap<>();
    TreeMap<String, Integer> tm = new TreeMap<>();
    TreeMap<String, Integer> rtm = new TreeMap<>(REVERSE);
    for (String w : words()) {
      hm3.put(w, w.length());
      lhm.put(w, w.length());
      tm.put(w, w.length());
      rtm.put(w, w.length());
    }
    List<Object[]> views = Arrays.asList(
        new Object[] {"hashmap-keys", hm3.keySet()}, new Object[] {"hashmap-values", hm3.values()},
        new Object[] {"hashmap-entries", hm3.entrySet()},
        new Object[] {"linked-keys", lhm.keySet()}, new Object[] {"linked-values", lhm.values()},
        new Object[] {"linked-entries", lhm.entrySet()},
        new Object[] {"hashset", new HashSet<>(words())},
        new Object[] {"linkedhashset", new java.util.LinkedHashSet<>(words())},
        new Object[] {"treemap-keys", tm.keySet()}, new Object[] {"treemap-values", tm.values()},
        new Object[] {"treemap-entries", tm.entrySet()},
        new Object[] {"treemap-head-keys", tm.headMap("fig").keySet()},
        new Object[] {"treemap-descending-keys", tm.descendingKeySet()},
        new Object[] {"treeset", new TreeSet<>(words())},
        new Object[] {"treeset-sub", new TreeSet<>(words()).subSet("b", "g")},
        new Object[] {"arraylist", new ArrayList<>(words())},
        new Object[] {"linkedlist", new LinkedList<>(words())},
        new Object[] {"arraydeque", new ArrayDeque<>(words())},
        new Object[] {"aslist", words()},
        new Object[] {"priorityqueue", new java.util.PriorityQueue<>(words())},
        new Object[] {"vector", new java.util.Vector<>(words())},
        new Object[] {"unmodifiable-list", Collections.unmodifiableList(new ArrayList<>(words()))},
        new Object[] {"unmodifiable-set", Collections.unmodifiableSet(new HashSet<>(words()))},
        new Object[] {"unmodifiable-sorted", Collections.unmodifiableSortedSet(
            new TreeSet<>(words()))},
        new Object[] {"unmodifiable-entries", Collections.unmodifiableMap(tm).entrySet()},
        new Object[] {"synchronized-list", Collections.synchronizedList(new ArrayList<>(words()))},
        new Object[] {"synchronized-set", Collections.synchronizedSet(new HashSet<>(words()))},
        new Object[] {"checked-list", Collections.checkedList(new ArrayList<>(words()),
            String.class)},
        new Object[] {"checked-entries", Collections.checkedMap(tm, String.class, Integer.class)
            .entrySet()});
    for (Object[] v : views) {
      java.util.Collection<?> c = (java.util.Collection<?>) v[1];
      Spliterator<?> sp = c.spliterator();
      StringBuilder elems = new StringBuilder();
      sp.forEachRemaining(e -> elems.append(e).append(' '));
      show("chars " + v[0], Integer.toHexString(c.spliterator().characteristics()) + " "
          + elems.toString().trim());
    }
    Spliterator<Map.Entry<String, Integer>> ue = Collections.unmodifiableMap(tm).entrySet()
        .spliterator();
    fails("unmodifiable-entry-set", () -> ue.tryAdvance(e -> e.setValue(0)));
    Spliterator<Integer> us = Collections.unmodifiableList(new ArrayList<>(Arrays.asList(1, 2, 3,
        4))).spliterator();
    show("unmodifiable-split", us.trySplit().estimateSize() + " " + us.estimateSize());
    show("treemap-key-comparator", tm.keySet().spliterator().getComparator() + " "
        + (rtm.keySet().spliterator().getComparator() == REVERSE));
    Spliterator<Map.Entry<String, Integer>> es = rtm.entrySet().spliterator();
    Map.Entry<String, Integer> first = rtm.firstEntry();
    Map.Entry<String, Integer> last = rtm.lastEntry();
    show("treemap-entry-comparator", Integer.signum(es.getComparator().compare(first, last)));
    Spliterator<Map.Entry<String, Integer>> nes = tm.entrySet().spliterator();
    show("treemap-entry-natural", Integer.signum(nes.getComparator().compare(tm.firstEntry(),
        tm.lastEntry())));
    ArrayList<Integer> al = new ArrayList<>(Arrays.asList(1, 2, 3, 4, 5, 6, 7));
    Spliterator<Integer> als = al.spliterator();
    Spliterator<Integer> alh = als.trySplit();
    show("arraylist-split", alh.estimateSize() + " " + als.estimateSize() + " "
        + Integer.toHexString(als.characteristics()));
    al.add(8);
    fails("arraylist-cme", () -> als.forEachRemaining(x -> { }));
    ArrayList<Integer> late = new ArrayList<>();
    Spliterator<Integer> lates = late.spliterator();
    late.add(9);
    show("arraylist-late", lates.estimateSize());
    fails("stream-cme", () -> {
      ArrayList<Integer> src = new ArrayList<>(Arrays.asList(1, 2, 3));
      src.stream().forEach(x -> {
        if (x == 2) {
          src.add(4);
        }
      });
    });
  }
}
