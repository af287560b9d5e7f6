// Prints the string hash of each argument, a line each: the oracle of the
// descriptors' name hashes. Run as a source file by the tests.
public class NameHash {
  public static void main(String[] args) {
    for (String a : args) System.out.println(a.hashCode());
  }
}
