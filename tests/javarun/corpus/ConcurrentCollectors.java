import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;
import java.util.concurrent.ConcurrentMap;
import java.util.concurrent.ConcurrentSkipListMap;
import java.util.function.BinaryOperator;
import java.util.function.Function;
import java.util.function.Supplier;
import java.util.stream.Collector;
import java.util.stream.Collectors;

/**
 * Collectors.groupingByConcurrent and toConcurrentMap: their maps and iteration orders,
 * downstream collectors with and without finishers, map factories, characteristics, the
 * duplicate-key text and null keys, on sequential and parallel streams.
 */
public class ConcurrentCollectors {
  static final Function<String, Integer> LENGTH = new Function<String, Integer>() {
    public Integer apply(String s) {
      return s.length();
    }
  };
  static final Function<String, Character> FIRST = new Function<String, Character>() {
    public Character apply(String s) {
      return s.charAt(0);
    }
  };
  static final Function<String, String> SELF = new Function<String, String>() {
    public String apply(String s) {
      return s;
    }
  };

  static String chars(Collector<?, ?, ?> c) {
    return new TreeSet<Object>(c.characteristics()).toString();
  }

  public static void main(String[] args) {
    List<String> words = new ArrayList<String>();
    String text = "the quick brown fox jumps over the lazy dog while seven silent owls watch "
        + "a pale moon rise above the old grey harbour and every ship sleeps";
    words.addAll(Arrays.asList(text.split(" ")));
    for (int i = 0; i < 40; i++) {
      words.add("w" + (i * 7919 % 101));
    }
    ConcurrentMap<Integer, List<String>> byLength =
        words.stream().collect(Collectors.groupingByConcurrent(LENGTH));
    System.out.println("byLength " + byLength.getClass().getSimpleName() + " " + byLength);
    ConcurrentMap<Character, Long> counts = words.stream()
        .collect(Collectors.groupingByConcurrent(FIRST, Collectors.counting()));
    System.out.println("counts " + counts);
    ConcurrentMap<Character, String> joined = words.stream().collect(
        Collectors.groupingByConcurrent(FIRST, new Supplier<ConcurrentSkipListMap<Character,
            String>>() {
          public ConcurrentSkipListMap<Character, String> get() {
            return new ConcurrentSkipListMap<Character, String>();
          }
        }, Collectors.collectingAndThen(Collectors.toList(), new Function<List<String>, String>() {
          public String apply(List<String> l) {
            return l.size() + ":" + l.get(0);
          }
        })));
    System.out.println("joined " + joined.getClass().getSimpleName() + " " + joined);
    ConcurrentMap<Integer, Integer> parallelCounts = words.parallelStream()
        .collect(Collectors.groupingByConcurrent(LENGTH, Collectors.summingInt(
            new java.util.function.ToIntFunction<String>() {
              public int applyAsInt(String s) {
                return 1;
              }
            })));
    System.out.println("parallel counts " + parallelCounts);
    ConcurrentMap<String, Integer> lengths = new TreeSet<String>(words).stream()
        .collect(Collectors.toConcurrentMap(SELF, LENGTH));
    System.out.println("toConcurrentMap " + lengths.getClass().getSimpleName() + " " + lengths);
    BinaryOperator<Integer> sum = new BinaryOperator<Integer>() {
      public Integer apply(Integer a, Integer b) {
        return a + b;
      }
    };
    ConcurrentMap<Character, Integer> merged = words.parallelStream()
        .collect(Collectors.toConcurrentMap(FIRST, LENGTH, sum));
    System.out.println("merged " + merged);
    ConcurrentMap<Character, Integer> sorted = words.stream().collect(
        Collectors.toConcurrentMap(FIRST, LENGTH, sum,
            new Supplier<ConcurrentSkipListMap<Character, Integer>>() {
              public ConcurrentSkipListMap<Character, Integer> get() {
                return new ConcurrentSkipListMap<Character, Integer>();
              }
            }));
    System.out.println("sorted " + sorted);
    try {
      words.stream().collect(Collectors.toConcurrentMap(FIRST, SELF));
    } catch (IllegalStateException e) {
      // Java 8 names the existing value (as toMap does); java 17 the key and both values.
      System.out.println("duplicate: " + e.getMessage().startsWith("Duplicate key "));
    }
    try {
      Arrays.asList("a", null).stream().collect(Collectors.groupingByConcurrent(
          new Function<String, String>() {
            public String apply(String s) {
              return s;
            }
          }));
    } catch (NullPointerException e) {
      System.out.println("null key: " + e.getMessage());
    }
    System.out.println("characteristics " + chars(Collectors.groupingByConcurrent(LENGTH)) + " "
        + chars(Collectors.groupingByConcurrent(LENGTH, Collectors.counting())) + " "
        + chars(Collectors.groupingByConcurrent(LENGTH,
            Collectors.collectingAndThen(Collectors.counting(), new Function<Long, Long>() {
              public Long apply(Long l) {
                return l;
              }
            }))) + " " + chars(Collectors.toConcurrentMap(SELF, LENGTH)));
  }
}
