import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Comparator;
import java.util.List;

/** Comparator's factories and default methods: keys, chains, nulls, reversals and identities. */
public class ComparatorChains {
  static final class Person {
    final String name;
    final int age;
    final long id;
    final double height;

    Person(String name, int age, long id, double height) {
      this.name = name;
      this.age = age;
      this.id = id;
      this.height = height;
    }

    String name() {
      return name;
    }

    @Override
    public String toString() {
      return name + "/" + age + "/" + id + "/" + height;
    }
  }

  static <T> void show(String label, List<T> items, Comparator<? super T> order) {
    List<T> copy = new ArrayList<>(items);
    Collections.sort(copy, order);
    System.out.println(label + ": " + copy);
  }

  public static void main(String[] args) {
    List<Person> people = Arrays.asList(
        new Person("Ada", 36, 7L, 1.65), new Person("Bob", 25, 3L, 1.80),
        new Person("Cy", 36, 5L, Double.NaN), new Person("Dee", 25, 9L, -0.0),
        new Person("Eve", 41, 1L, 0.0), new Person("Bob", 19, 2L, 1.80));
    show("by name", people, Comparator.comparing(Person::name));
    show("by name then age", people, Comparator.comparing(Person::name).thenComparingInt(p -> p.age));
    show("by age", people, Comparator.comparingInt(p -> p.age));
    show("by age then name reversed", people,
        Comparator.comparingInt((Person p) -> p.age).thenComparing(Person::name).reversed());
    show("by id", people, Comparator.comparingLong(p -> p.id));
    show("by height", people, Comparator.comparingDouble(p -> p.height));
    show("by height then id desc", people,
        Comparator.comparingDouble((Person p) -> p.height)
            .thenComparing(Comparator.comparingLong((Person p) -> p.id).reversed()));
    show("by name length, then natural", people,
        Comparator.comparing((Person p) -> p.name, Comparator.comparingInt(String::length))
            .thenComparing(p -> p.name, Comparator.reverseOrder()));
    show("by age long then double", people,
        Comparator.comparingInt((Person p) -> p.age).thenComparingLong(p -> -p.id)
            .thenComparingDouble(p -> p.height));

    List<String> words = Arrays.asList("pear", null, "fig", "apple", null, "kiwi");
    show("nulls first", words, Comparator.nullsFirst(Comparator.<String>naturalOrder()));
    show("nulls last", words, Comparator.nullsLast(Comparator.<String>naturalOrder()));
    show("nulls first reversed", words,
        Comparator.nullsFirst(Comparator.<String>naturalOrder()).reversed());
    show("nulls last by length then natural", words,
        Comparator.nullsLast(Comparator.comparingInt(String::length))
            .thenComparing(Comparator.naturalOrder()));
    show("nulls first, all else equal", words, Comparator.<String>nullsFirst(null));

    List<String> plain = Arrays.asList("b", "c", "a");
    show("natural", plain, Comparator.naturalOrder());
    show("reverse", plain, Comparator.reverseOrder());
    show("natural reversed", plain, Comparator.<String>naturalOrder().reversed());
    System.out.println("natural reversed is reverseOrder: "
        + (Comparator.<String>naturalOrder().reversed() == Comparator.<String>reverseOrder()));
    System.out.println("reverseOrder reversed is naturalOrder: "
        + (Comparator.<String>reverseOrder().reversed() == Comparator.<String>naturalOrder()));
    Comparator<String> byLength = Comparator.comparingInt(String::length);
    System.out.println("reversed twice is itself: " + (byLength.reversed().reversed() == byLength));
    System.out.println("Collections.reverseOrder(null) is reverseOrder: "
        + (Collections.<String>reverseOrder(null) == Collections.<String>reverseOrder()));
    System.out.println("reversals of one comparator are equal: "
        + Collections.reverseOrder(byLength).equals(Collections.reverseOrder(byLength)));

    String[] failures = {"comparing(null)", "comparing(f, null)", "comparingInt(null)",
        "thenComparing(null)", "natural on null"};
    for (String f : failures) {
      try {
        switch (f) {
          case "comparing(null)":
            Comparator.comparing(null);
            break;
          case "comparing(f, null)":
            Comparator.comparing(Person::name, null);
            break;
          case "comparingInt(null)":
            Comparator.comparingInt(null);
            break;
          case "thenComparing(null)":
            byLength.thenComparing((Comparator<String>) null);
            break;
          default:
            Comparator.<String>naturalOrder().compare(null, "x");
        }
        System.out.println(f + ": no exception");
      } catch (NullPointerException e) {
        System.out.println(f + ": NullPointerException");
      }
    }
  }
}
