package p;

// Calls across classes: a constructor, instance and static methods, fields of
// another class, a subclass's call of its superclass's constructor and
// methods, and a string constant.
public class Users extends Counter {
  Counter other;

  Users() {
    super("users");
    other = new Counter();
  }

  int both(int by) {
    return bump(by) + other.bump(by) + Counter.created();
  }

  String name(boolean own) {
    if (own) {
      return label;
    }
    return other.label();
  }

  static int total(Counter c) {
    return (int) c.total + Counter.created + c.count;
  }

  static String greet() {
    return Counter.greeting;
  }
}
