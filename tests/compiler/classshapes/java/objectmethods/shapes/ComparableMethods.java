package shapes;

// invokeinterface java/lang/Comparable.equals and .hashCode on a String and
// an Integer, besides the interface's own compareTo.
public class ComparableMethods {
  public static void main(String[] args) {
    Comparable<String> s = "abc";
    Comparable<Integer> i = Integer.valueOf(42);
    System.out.println(s.equals("abc") + " " + s.equals("abd") + " " + i.equals(42));
    System.out.println(s.hashCode() + " " + i.hashCode());
    System.out.println(s.compareTo("abd") + " " + i.compareTo(41));
  }
}
