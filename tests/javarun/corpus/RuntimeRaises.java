/**
 * The exceptions the virtual machine raises itself (a division by zero, a null reference, an
 * index, a cast, a store, a negative array size, of every array form), each caught once by its
 * own class and once by a superclass, in one method and one call down. The class names only
 * are printed: Java 8 and java 17 word some of the messages differently.
 */
public class RuntimeRaises {
  static Object text = "text";
  static int[] none;

  static int raise(int kind, int zero) {
    switch (kind) {
      case 0:
        return 10 / zero;
      case 1:
        return (int) (10L % zero);
      case 2:
        return none.length;
      case 3:
        return (new int[2][zero + 2])[zero + 1][zero + 2];
      case 4:
        return ((Integer) text).intValue();
      case 5: {
        Object[] strings = new String[1];
        strings[0] = Integer.valueOf(zero);
        return 0;
      }
      case 6:
        return new int[zero - 1].length;
      case 7:
        return new Object[zero - 2].length;
      case 8:
        return new long[2][zero - 3].length;
      case 9:
        return "abc".charAt(zero + 7);
      default:
        return zero;
    }
  }

  static String exact(int kind, int zero) {
    try {
      return "returned " + raise(kind, zero);
    } catch (ArithmeticException e) {
      return "ArithmeticException";
    } catch (NullPointerException e) {
      return "NullPointerException";
    } catch (ArrayIndexOutOfBoundsException e) {
      return "ArrayIndexOutOfBoundsException";
    } catch (ClassCastException e) {
      return "ClassCastException";
    } catch (ArrayStoreException e) {
      return "ArrayStoreException";
    } catch (NegativeArraySizeException e) {
      return "NegativeArraySizeException";
    } catch (StringIndexOutOfBoundsException e) {
      return "StringIndexOutOfBoundsException";
    }
  }

  static String bySuperclass(int kind, int zero) {
    try {
      return "returned " + raise(kind, zero);
    } catch (IndexOutOfBoundsException e) {
      return "IndexOutOfBoundsException " + e.getClass().getName();
    } catch (RuntimeException e) {
      return "RuntimeException " + e.getClass().getName();
    }
  }

  public static void main(String[] args) {
    int zero = args.length;
    for (int kind = 0; kind <= 10; kind++) {
      System.out.println(kind + " " + exact(kind, zero) + " / " + bySuperclass(kind, zero));
    }
    // The thread goes on normally after each.
    System.out.println("after " + (raise(10, zero) + 1));
  }
}
