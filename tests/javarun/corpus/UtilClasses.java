import java.util.ArrayList;
import java.util.Arrays;
import java.util.ConcurrentModificationException;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Hashtable;
import java.util.Iterator;
import java.util.LinkedList;
import java.util.List;
import java.util.ListIterator;
import java.util.Map;
import java.util.NoSuchElementException;
import java.util.Objects;
import java.util.Properties;
import java.util.Random;
import java.util.Set;
import java.util.Stack;
import java.util.Vector;

/** The java.util classes of the first slice: lists, maps, sets, Arrays, Collections, Random. */
public class UtilClasses {
  /** The words of a text separated by single spaces. */
  static List<String> words(String text) {
    List<String> words = new ArrayList<>();
    int start = 0;
    for (int i = 0; i <= text.length(); i++) {
      if (i == text.length() || text.charAt(i) == ' ') {
        words.add(text.substring(start, i));
        start = i + 1;
      }
    }
    return words;
  }

  static void lists() {
    List<String> list = new ArrayList<>();
    for (String s : words("the quick brown fox jumps over the lazy dog")) {
      list.add(s);
    }
    System.out.println(list + " " + list.size() + " " + list.indexOf("the") + " "
        + list.lastIndexOf("the") + " " + list.contains("fox"));
    list.add(2, "very");
    list.remove("over");
    list.set(0, "a");
    System.out.println(list + " sub " + list.subList(2, 5) + " hash " + list.hashCode());
    try {
      list.get(42);
    } catch (IndexOutOfBoundsException e) {
      System.out.println("get(42): " + e.getClass().getName());
    }
    try {
      for (String s : list) {
        if (s.equals("fox")) {
          list.remove(s);
        }
      }
    } catch (ConcurrentModificationException e) {
      System.out.println("changed while iterating: " + e.getClass().getName());
    }
    for (Iterator<String> it = list.iterator(); it.hasNext();) {
      if (it.next().length() == 3) {
        it.remove();
      }
    }
    System.out.println("without three letters: " + list);
    LinkedList<Integer> linked = new LinkedList<>();
    for (int i = 0; i < 6; i++) {
      linked.addFirst(i);
      linked.addLast(i * 10);
    }
    System.out.println(linked + " first " + linked.getFirst() + " last " + linked.getLast()
        + " poll " + linked.poll() + " pollLast " + linked.pollLast() + " " + linked);
    ListIterator<Integer> li = linked.listIterator(3);
    li.add(99);
    li.previous();
    li.set(98);
    System.out.println(linked + " equals copy " + linked.equals(new ArrayList<>(linked)));
    Vector<String> vector = new Vector<>(Arrays.asList("x", "y", "z"));
    vector.insertElementAt("w", 0);
    vector.removeElementAt(2);
    StringBuilder sb = new StringBuilder();
    for (Enumeration<String> e = vector.elements(); e.hasMoreElements();) {
      sb.append(e.nextElement());
    }
    System.out.println(vector + " " + vector.elementAt(1) + " " + sb + " " + vector.capacity());
    try {
      vector.elementAt(7);
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("elementAt(7): " + e.getMessage());
    }
    Stack<Character> stack = new Stack<>();
    for (char c : "stack".toCharArray()) {
      stack.push(c);
    }
    StringBuilder reversed = new StringBuilder();
    while (!stack.empty()) {
      reversed.append(stack.pop());
    }
    System.out.println("reversed " + reversed);
    try {
      stack.pop();
    } catch (java.util.EmptyStackException e) {
      System.out.println("empty stack: " + e.getClass().getName());
    }
  }

  static void maps() {
    Map<String, Integer> counts = new HashMap<>();
    for (String w : words("a rose is a rose is a rose")) {
      counts.merge(w, 1, new java.util.function.BiFunction<Integer, Integer, Integer>() {
        @Override
        public Integer apply(Integer a, Integer b) {
          return a + b;
        }
      });
    }
    System.out.println(counts + " " + counts.get("rose") + " " + counts.getOrDefault("tulip", 0));
    HashMap<Integer, String> numbers = new HashMap<>();
    for (int i = 0; i < 100; i += 7) {
      numbers.put(i * 31, "n" + i);
    }
    numbers.remove(31 * 14);
    numbers.put(null, "null key");
    System.out.println(numbers.size() + " " + numbers + " " + numbers.containsValue("n21"));
    System.out.println(numbers.keySet() + " " + numbers.values());
    for (Map.Entry<Integer, String> e : numbers.entrySet()) {
      if (e.getKey() != null && e.getKey() > 1000) {
        e.setValue(e.getValue().toUpperCase());
      }
    }
    System.out.println(numbers);
    Map<String, List<Integer>> groups = new HashMap<>();
    for (int i = 0; i < 20; i++) {
      groups.computeIfAbsent(i % 3 == 0 ? "three" : i % 2 == 0 ? "even" : "odd",
          new java.util.function.Function<String, List<Integer>>() {
            @Override
            public List<Integer> apply(String k) {
              return new ArrayList<>();
            }
          }).add(i);
    }
    System.out.println(groups);
    Hashtable<String, Integer> table = new Hashtable<>();
    for (int i = 0; i < 30; i++) {
      table.put("k" + i, i);
    }
    System.out.println(table.size() + " " + table + " " + table.get("k7"));
    try {
      table.put("x", null);
    } catch (NullPointerException e) {
      System.out.println("null value: " + e.getClass().getName());
    }
    Set<String> set = new HashSet<>(Arrays.asList("pear", "apple", "fig", "apple", "kiwi"));
    set.add("banana");
    set.remove("fig");
    System.out.println(set + " " + set.size() + " " + set.contains("kiwi"));
    Properties defaults = new Properties();
    defaults.setProperty("color", "blue");
    Properties props = new Properties(defaults);
    props.setProperty("size", "10");
    System.out.println(props.getProperty("color") + " " + props.getProperty("size") + " "
        + props.getProperty("shape", "round") + " " + props.getProperty("missing"));
  }

  static void algorithms() {
    int[] ints = {5, -3, 9, 0, 12, -7, 5, 1};
    Arrays.sort(ints);
    System.out.println(Arrays.toString(ints) + " search 9 -> " + Arrays.binarySearch(ints, 9)
        + " search 4 -> " + Arrays.binarySearch(ints, 4));
    double[] doubles = {3.5, -0.0, 0.0, Double.NaN, -1.25, Double.NEGATIVE_INFINITY};
    Arrays.sort(doubles);
    System.out.println(Arrays.toString(doubles));
    String[] words = {"pear", "Apple", "fig", "banana", "cherry", "date"};
    Arrays.sort(words);
    System.out.println(Arrays.toString(words) + " " + Arrays.asList(words).indexOf("fig"));
    Arrays.sort(words, java.util.Collections.reverseOrder());
    System.out.println(Arrays.toString(words));
    Object[] nested = {1, new int[] {2, 3}, new String[] {"a", null}};
    System.out.println(Arrays.deepToString(nested) + " " + Arrays.equals(ints, ints.clone())
        + " " + Arrays.hashCode(ints) + " " + Arrays.toString(Arrays.copyOf(ints, 10)));
    char[] filled = new char[5];
    Arrays.fill(filled, 'z');
    System.out.println(new String(filled) + " " + Arrays.toString(Arrays.copyOfRange(ints, 2, 5)));
    List<Integer> list = new ArrayList<>();
    for (int i = 0; i < 20; i++) {
      list.add(i);
    }
    java.util.Collections.shuffle(list, new Random(7));
    System.out.println("shuffled " + list);
    java.util.Collections.sort(list);
    java.util.Collections.reverse(list);
    System.out.println("reversed " + list + " max " + java.util.Collections.max(list) + " min "
        + java.util.Collections.min(list));
    List<String> fixed = java.util.Collections.unmodifiableList(Arrays.asList("a", "b"));
    try {
      fixed.add("c");
    } catch (UnsupportedOperationException e) {
      System.out.println("unmodifiable: " + e.getClass().getName());
    }
    System.out.println(java.util.Collections.nCopies(3, "ab") + " "
        + java.util.Collections.emptyList() + " " + java.util.Collections.singletonList(1)
        + " " + java.util.Collections.frequency(Arrays.asList(1, 2, 1, 3, 1), 1));
    Random random = new Random(42);
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < 5; i++) {
      sb.append(random.nextInt(100)).append(' ').append(random.nextLong()).append(' ')
          .append(random.nextBoolean()).append(' ').append(random.nextInt()).append(' ');
    }
    System.out.println(sb);
    System.out.println(random.nextDouble() + " " + random.nextFloat() + " "
        + random.nextGaussian());
    System.out.println(Objects.equals(null, null) + " " + Objects.hash(1, "a", null) + " "
        + Objects.toString(null, "none"));
    try {
      new ArrayList<Integer>().iterator().next();
    } catch (NoSuchElementException e) {
      System.out.println("exhausted: " + e.getClass().getName());
    }
  }

  public static void main(String[] args) {
    lists();
    maps();
    algorithms();
  }
}
