package q7;

import java.util.ArrayList;
import java.util.List;

// A Java 7 subset: no lambdas, no default methods.
public class Seven implements Comparable<Seven> {
  public interface Visitor<R> {
    R visit(Seven s);
  }

  private static final long BIG = 123456789012L;
  private final List<String> items = new ArrayList<>();
  protected double ratio = 0.5;

  public int compareTo(Seven o) {
    return items.size() - o.items.size();
  }

  public String pick(String s) {
    switch (s) {
      case "x":
        return "X";
      default:
        return s;
    }
  }

  public <R> R accept(Visitor<R> v) {
    try {
      return v.visit(this);
    } catch (IllegalArgumentException | IllegalStateException e) {
      throw new RuntimeException(e);
    } finally {
      items.clear();
    }
  }

  static {
    System.setProperty("q7", Long.toString(BIG));
  }
}
