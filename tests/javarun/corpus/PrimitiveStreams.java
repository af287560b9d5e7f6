import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.PrimitiveIterator;
import java.util.Spliterator;
import java.util.stream.Collectors;
import java.util.stream.DoubleStream;
import java.util.stream.IntStream;
import java.util.stream.LongStream;
import java.util.stream.Stream;

/** IntStream, LongStream and DoubleStream: every operation, conversions, laziness, errors. */
public class PrimitiveStreams {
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

  public static void main(String[] args) {
    ints();
    longs();
    doubles();
    conversions();
    members();
    archives();
  }

  static void archives() {
    try {
      java.io.File f = java.io.File.createTempFile("streams", ".jar");
      f.deleteOnExit();
      try (java.util.zip.ZipOutputStream out = new java.util.zip.ZipOutputStream(
          new java.io.FileOutputStream(f))) {
        for (String name : new String[] {"b/two.txt", "a/one.txt", "c/", "c/three.txt"}) {
          out.putNextEntry(new java.util.zip.ZipEntry(name));
          out.write(name.getBytes("UTF-8"));
          out.closeEntry();
        }
      }
      java.util.zip.ZipFile zip = new java.util.zip.ZipFile(f);
      show("zip-stream", zip.stream().map(java.util.zip.ZipEntry::getName)
          .collect(Collectors.toList()));
      show("zip-stream-filter", zip.stream().filter(e -> !e.isDirectory()).mapToLong(
          java.util.zip.ZipEntry::getSize).sum());
      java.util.stream.Stream<? extends java.util.zip.ZipEntry> open = zip.stream();
      zip.close();
      fails("zip-closed", () -> open.count());
      fails("zip-closed-stream", () -> zip.stream());
      try (java.util.jar.JarFile jar = new java.util.jar.JarFile(f)) {
        show("jar-stream", jar.stream().map(e -> e.getClass().getSuperclass().getSimpleName()
            + ":" + e.getName()).sorted().collect(Collectors.joining(" ")));
      }
    } catch (java.io.IOException e) {
      show("archives", e);
    }
  }

  static void members() {
    show("chars", Arrays.toString("h\u00e9\ud83d\ude00!".chars().toArray()));
    show("codePoints", Arrays.toString("h\u00e9\ud83d\ude00!\ud800x".codePoints().toArray()));
    StringBuilder late = new StringBuilder("ab");
    IntStream lc = late.chars();
    late.append("cd");
    show("chars-late", lc.count());
    show("lines", new java.io.BufferedReader(new java.io.StringReader("one\ntwo\r\n\nfour"))
        .lines().map(String::toUpperCase).collect(Collectors.toList()));
    java.io.BufferedReader br = new java.io.BufferedReader(new java.io.StringReader("a\nb\nc"));
    show("lines-lazy", br.lines().findFirst().get() + " then " + br.lines().count());
    java.util.regex.Pattern comma = java.util.regex.Pattern.compile("\\s*,\\s*");
    show("splitAsStream", comma.splitAsStream("a , b,,c,,").collect(Collectors.toList()) + " "
        + comma.splitAsStream("").count());
    java.util.Random r = new java.util.Random(42);
    show("random-ints", Arrays.toString(r.ints(5).toArray()) + " "
        + Arrays.toString(r.ints(5, -3, 4).toArray()) + " "
        + Arrays.toString(r.ints(Integer.MIN_VALUE, Integer.MAX_VALUE).limit(3).toArray()) + " "
        + Arrays.toString(r.ints().limit(2).toArray()) + " "
        + Arrays.toString(r.ints(10, 13).limit(4).toArray()));
    show("random-longs", Arrays.toString(r.longs(2).toArray()) + " "
        + Arrays.toString(r.longs(3, 0, 1000).toArray()) + " "
        + Arrays.toString(r.longs(0, 1L << 40).limit(2).toArray()) + " "
        + Arrays.toString(r.longs(Long.MIN_VALUE, Long.MAX_VALUE).limit(2).toArray()) + " "
        + Arrays.toString(r.longs().limit(1).toArray()));
    show("random-doubles", Arrays.toString(r.doubles(2).toArray()) + " "
        + Arrays.toString(r.doubles(2, -1, 1).toArray()) + " "
        + Arrays.toString(r.doubles(5, 6).limit(2).toArray()) + " "
        + Arrays.toString(r.doubles().limit(1).toArray()));
    fails("random-bad-size", () -> r.ints(-1));
    fails("random-bad-range", () -> r.longs(5, 5));
    fails("random-bad-double-range", () -> r.doubles(1, 0.5));
    java.util.BitSet bits = new java.util.BitSet();
    bits.set(3);
    bits.set(64, 67);
    bits.set(1000);
    show("bitset", Arrays.toString(bits.stream().toArray()) + " "
        + new java.util.BitSet().stream().count());
    java.util.Map<String, Integer> m = new java.util.TreeMap<>();
    m.put("b", 3);
    m.put("a", 2);
    m.put("c", 1);
    show("entry-by-value", m.entrySet().stream().sorted(java.util.Map.Entry.comparingByValue())
        .map(java.util.Map.Entry::getKey).collect(Collectors.joining()));
    show("entry-by-key-rev", m.entrySet().stream().sorted(java.util.Map.Entry.comparingByKey(
        (x, y) -> y.compareTo(x))).map(Object::toString)
        .collect(Collectors.joining(",")));
    show("entry-max", m.entrySet().stream().max(java.util.Map.Entry.comparingByKey()).get() + " "
        + m.entrySet().stream().min(java.util.Map.Entry.comparingByValue(
            (x, y) -> y.compareTo(x))).get());
  }

  static void ints() {
    show("range", Arrays.toString(IntStream.range(0, 6).toArray()));
    show("range-empty", IntStream.range(5, 5).count() + " " + IntStream.range(6, 2).count());
    show("rangeClosed-max", Arrays.toString(IntStream.rangeClosed(Integer.MAX_VALUE - 2,
        Integer.MAX_VALUE).toArray()));
    show("filter-map", Arrays.toString(IntStream.rangeClosed(1, 10).filter(i -> i % 3 != 0)
        .map(i -> i * i).toArray()));
    show("flatMap", Arrays.toString(IntStream.of(1, 2, 3).flatMap(i -> IntStream.range(0, i))
        .toArray()));
    show("flatMap-infinite", Arrays.toString(IntStream.of(5, 9).flatMap(
        i -> IntStream.iterate(i, x -> x + 1)).limit(3).toArray()));
    show("distinct-sorted", Arrays.toString(IntStream.of(5, 3, 5, 1, 3, 9).distinct().sorted()
        .toArray()));
    show("limit-skip", Arrays.toString(IntStream.iterate(1, i -> i * 2).skip(3).limit(5)
        .toArray()));
    show("generate", Arrays.toString(IntStream.generate(() -> 7).limit(3).toArray()));
    show("sum-overflow", IntStream.of(Integer.MAX_VALUE, 1).sum());
    show("min-max", IntStream.of(4, -2, 9).min() + " " + IntStream.of(4, -2, 9).max() + " "
        + IntStream.empty().max());
    show("average", IntStream.of(1, 2).average() + " " + IntStream.empty().average());
    show("stats", IntStream.rangeClosed(1, 100).summaryStatistics());
    show("reduce", IntStream.of(1, 2, 3, 4).reduce(1, (a, b) -> a * b) + " "
        + IntStream.of(1, 2, 3, 4).reduce((a, b) -> a - b) + " "
        + IntStream.empty().reduce(Integer::sum));
    show("collect", IntStream.range(0, 5).collect(StringBuilder::new, StringBuilder::append,
        StringBuilder::append));
    show("matches", IntStream.range(0, 10).anyMatch(i -> i > 8) + " "
        + IntStream.range(0, 10).allMatch(i -> i < 5) + " "
        + IntStream.range(0, 10).noneMatch(i -> i < 0));
    show("find", IntStream.iterate(3, i -> i + 4).filter(i -> i % 7 == 0).findFirst() + " "
        + IntStream.empty().findAny());
    StringBuilder sb = new StringBuilder();
    IntStream.of(3, 1, 2).peek(i -> sb.append("p").append(i)).sorted()
        .forEachOrdered(i -> sb.append("s").append(i));
    show("peek-sorted", sb);
    List<String> log = new ArrayList<>();
    IntStream.range(0, 100).peek(i -> log.add("a" + i)).filter(i -> i % 2 == 1)
        .peek(i -> log.add("b" + i)).limit(2).forEach(i -> log.add("c" + i));
    show("peek-limit", log);
    PrimitiveIterator.OfInt it = IntStream.range(0, 4).map(i -> 10 - i).iterator();
    StringBuilder its = new StringBuilder();
    while (it.hasNext()) {
      its.append(it.nextInt()).append(' ');
    }
    show("iterator", its);
    Spliterator.OfInt sp = IntStream.of(8, 6).spliterator();
    sp.tryAdvance((int i) -> show("spliterator", i + " " + sp.estimateSize()));
    IntStream.Builder b = IntStream.builder();
    b.add(1).add(2).accept(3);
    IntStream built = b.build();
    show("builder", Arrays.toString(built.toArray()));
    fails("builder-after", () -> b.add(4));
    fails("reuse", () -> built.sum());
    show("concat", Arrays.toString(IntStream.concat(IntStream.of(1), IntStream.range(5, 7))
        .toArray()));
    show("arrays", Arrays.stream(new int[] {9, 8, 7, 6}, 1, 3).sum() + " "
        + Arrays.stream(new int[] {2, 2}).count());
    fails("limit-neg", () -> IntStream.range(0, 3).limit(-5));
    show("parallel", IntStream.range(0, 1000).parallel().isParallel() + " "
        + IntStream.range(0, 1000).parallel().sum());
    List<String> closed = new ArrayList<>();
    try (IntStream s = IntStream.of(1).onClose(() -> closed.add("closed"))) {
      s.sum();
    }
    show("close", closed);
  }

  static void longs() {
    show("l-range", Arrays.toString(LongStream.range(-2, 3).toArray()));
    show("l-rangeClosed", LongStream.rangeClosed(1, 1_000_000).sum());
    show("l-big", LongStream.of(1L << 62, 1L << 62).sum() + " "
        + LongStream.rangeClosed(Long.MAX_VALUE - 1, Long.MAX_VALUE).count());
    show("l-ops", Arrays.toString(LongStream.iterate(1, x -> x * 10).limit(12)
        .filter(x -> x > 100).map(x -> x / 7).skip(1).toArray()));
    show("l-stats", LongStream.of(5, -7, 11).summaryStatistics());
    show("l-min-max-avg", LongStream.of(5, -7, 11).min() + " " + LongStream.of(5, -7, 11).max()
        + " " + LongStream.of(5, -7, 11).average());
    show("l-distinct", Arrays.toString(LongStream.of(3, 3, 1, 1, 2).distinct().toArray()));
    show("l-flatMap", Arrays.toString(LongStream.of(2, 3).flatMap(x -> LongStream.of(x, -x))
        .sorted().toArray()));
    show("l-reduce", LongStream.rangeClosed(1, 20).reduce(1, (a, c) -> a * c));
    show("l-find", LongStream.generate(() -> 42).findFirst());
    show("l-arrays", Arrays.stream(new long[] {4, 5, 6}).boxed().collect(Collectors.toList()));
    show("l-builder", Arrays.toString(LongStream.builder().add(7).add(8).build().toArray()));
    show("l-concat", LongStream.concat(LongStream.of(1), LongStream.of(2)).count());
  }

  static void doubles() {
    show("d-of", Arrays.toString(DoubleStream.of(1.5, -0.0, 0.0, Double.NaN, -3).sorted()
        .toArray()));
    show("d-distinct", Arrays.toString(DoubleStream.of(0.0, -0.0, Double.NaN, Double.NaN, 0.0)
        .distinct().toArray()));
    show("d-sum", DoubleStream.of(0.1, 0.2, 0.3).sum() + " "
        + DoubleStream.of(1e308, 1e308, -1e308).sum());
    show("d-average", DoubleStream.of(0.1, 0.2, 0.4).average() + " "
        + DoubleStream.empty().average());
    show("d-min-max", DoubleStream.of(2, Double.NaN, 1).min() + " "
        + DoubleStream.of(-0.0, 0.0).max() + " " + DoubleStream.of(-0.0, 0.0).min());
    show("d-stats", DoubleStream.of(1.25, 2.5, -0.75).summaryStatistics());
    show("d-iterate", Arrays.toString(DoubleStream.iterate(1, d -> d / 2).limit(5).toArray()));
    show("d-generate", DoubleStream.generate(() -> 0.5).limit(4).sum());
    show("d-reduce", DoubleStream.of(2, 3, 4).reduce(1, (a, c) -> a * c) + " "
        + DoubleStream.of(2, 3, 4).reduce(Math::max));
    show("d-matches", DoubleStream.of(1, 2).anyMatch(Double::isNaN) + " "
        + DoubleStream.of(1, 2).allMatch(d -> d > 0) + " "
        + DoubleStream.of(1, 2).noneMatch(d -> d > 1));
    show("d-arrays", Arrays.stream(new double[] {0.5, 0.25, 0.125}, 1, 3).sum());
    show("d-flatMap", Arrays.toString(DoubleStream.of(1, 2).flatMap(d -> DoubleStream.of(d, d / 10))
        .toArray()));
    show("d-collect", DoubleStream.of(1, 2).collect(ArrayList<Double>::new, ArrayList::add,
        ArrayList::addAll));
    show("d-builder", DoubleStream.builder().add(1).add(2).build().count());
    show("d-peek-count", DoubleStream.of(1, 2, 3).filter(d -> d > 1).peek(d -> { }).count());
  }

  static void conversions() {
    show("int-to-long", Arrays.toString(IntStream.of(Integer.MAX_VALUE).mapToLong(i -> i + 1L)
        .toArray()) + " " + Arrays.toString(IntStream.of(-1).asLongStream().toArray()));
    show("int-to-double", Arrays.toString(IntStream.of(1, 2).mapToDouble(i -> i / 4.0).toArray())
        + " " + IntStream.of(3).asDoubleStream().sum());
    show("int-to-obj", IntStream.range(0, 3).mapToObj(i -> "#" + i).collect(Collectors.toList())
        + " " + IntStream.range(0, 3).boxed().collect(Collectors.toList()));
    show("long-to", LongStream.of(1L << 33).mapToInt(l -> (int) (l >>> 32)).sum() + " "
        + LongStream.of(3).mapToDouble(l -> l / 2.0).sum() + " "
        + LongStream.of(5).asDoubleStream().sum() + " "
        + LongStream.of(6).mapToObj(Long::toHexString).collect(Collectors.joining()));
    show("double-to", DoubleStream.of(2.7, -2.7).mapToInt(d -> (int) d).sum() + " "
        + DoubleStream.of(1e10).mapToLong(d -> (long) d).sum() + " "
        + DoubleStream.of(0.5).mapToObj(d -> "d" + d).collect(Collectors.toList()) + " "
        + DoubleStream.of(0.5).boxed().collect(Collectors.toList()));
    List<String> words = Arrays.asList("alpha", "be", "gamma", "pi");
    show("obj-to", words.stream().mapToInt(String::length).sum() + " "
        + words.stream().mapToLong(w -> w.length() * 1_000_000_000L).sum() + " "
        + words.stream().mapToDouble(w -> w.length() / 2.0).average());
    show("obj-flatMapTo", Arrays.toString(words.stream().flatMapToInt(String::chars)
        .limit(7).toArray()) + " " + Arrays.toString(words.stream()
        .flatMapToLong(w -> LongStream.of(w.length())).toArray()) + " "
        + words.stream().flatMapToDouble(w -> DoubleStream.of(0.5)).sum());
    show("obj-flatMapTo-infinite", Arrays.toString(Stream.of("x").flatMapToInt(
        w -> IntStream.generate(() -> 1)).limit(3).toArray()));
    show("sum-stats", words.stream().mapToInt(String::length).summaryStatistics());
  }
}
