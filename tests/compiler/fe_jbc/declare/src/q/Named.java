package q;

public interface Named {
  String name();

  default String label() {
    return "<" + name() + ">";
  }
}
