package p;

// An object with instance and static fields, a constructor chain, a static
// initialiser and string constants.
public class Counter {
  static int created;
  static String greeting = "hello";
  int count;
  long total;
  String label;

  Counter(String label) {
    this.label = label;
    created++;
  }

  Counter() {
    this("unnamed");
  }

  int bump(int by) {
    count += by;
    total += by;
    return count;
  }

  String label() {
    return label;
  }

  static int created() {
    return created;
  }
}
