/** Loads each named class through the application class loader and prints where it stands. */
public class ClassNames {
  public static void main(String[] args) {
    for (String name : args) {
      try {
        Class<?> c = Class.forName(name);
        System.out.println(name + ": loaded, interface " + c.isInterface());
      } catch (ClassNotFoundException e) {
        System.out.println(name + ": " + e);
      }
    }
  }
}
