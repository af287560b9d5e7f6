// Prints java.lang.String.hashCode of each argument, one per line.
public class HashCodes {
  public static void main(String[] args) {
    for (String s : args) System.out.println(s.hashCode());
  }
}
