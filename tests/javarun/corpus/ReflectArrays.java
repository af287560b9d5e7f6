import java.lang.reflect.Array;

/**
 * java.lang.reflect.Array: each typed getter and setter against each element type, the checks'
 * order (bounds before and after the conversion, non-arrays, null), and multi-dimensional
 * creation.
 */
public class ReflectArrays {
  static final String[] KINDS = {"z", "b", "s", "c", "i", "j", "f", "d", "o"};
  static final String[] TYPES = {"Boolean", "Byte", "Short", "Char", "Int", "Long", "Float",
      "Double", ""};

  static String describe(Throwable t) {
    return t.getClass().getName() + ": " + t.getMessage();
  }

  static Object typedArrayGet(Object a, String type) {
    switch (type) {
      case "Boolean": return Array.getBoolean(a, 0);
      case "Byte": return Array.getByte(a, 0);
      case "Short": return Array.getShort(a, 0);
      case "Char": return (int) Array.getChar(a, 0);
      case "Int": return Array.getInt(a, 0);
      case "Long": return Array.getLong(a, 0);
      case "Float": return Array.getFloat(a, 0);
      case "Double": return Array.getDouble(a, 0);
      default: return Array.get(a, 0);
    }
  }

  static void typedArraySet(Object a, int index, String type) {
    switch (type) {
      case "Boolean": Array.setBoolean(a, index, true); return;
      case "Byte": Array.setByte(a, index, (byte) -3); return;
      case "Short": Array.setShort(a, index, (short) -4); return;
      case "Char": Array.setChar(a, index, '\u00e9'); return;
      case "Int": Array.setInt(a, index, -6); return;
      case "Long": Array.setLong(a, index, -7L); return;
      case "Float": Array.setFloat(a, index, -8.5f); return;
      case "Double": Array.setDouble(a, index, -9.25); return;
      default: Array.set(a, index, Short.valueOf((short) 12));
    }
  }

  static Object newArray(String kind) {
    switch (kind) {
      case "z": return new boolean[] {true};
      case "b": return new byte[] {-1};
      case "s": return new short[] {-2};
      case "c": return new char[] {'\uffff'};
      case "i": return new int[] {-3};
      case "j": return new long[] {-4};
      case "f": return new float[] {-5.5f};
      case "d": return new double[] {-6.5};
      default: return new Object[] {"x"};
    }
  }

  static String arrayText(Object a) {
    Object v = Array.get(a, 0);
    return v instanceof Character ? "char " + (int) (Character) v : String.valueOf(v);
  }

  public static void main(String[] args) {
    // java.lang.reflect.Array: the typed getters and setters against each element type.
    for (String kind : KINDS) {
      for (String type : TYPES) {
        Object a = newArray(kind);
        String got;
        try {
          got = String.valueOf(typedArrayGet(a, type));
        } catch (IllegalArgumentException e) {
          got = describe(e);
        }
        String set;
        try {
          typedArraySet(a, 0, type);
          set = "-> " + arrayText(a);
        } catch (IllegalArgumentException | ArrayStoreException e) {
          set = describe(e);
        }
        System.out.println("array " + kind + " get" + type + ": " + got + " | set" + type + ": "
            + set);
      }
    }
    // Array edges: bounds before and after conversion, non-arrays, null, lengths.
    String[] cases = {"getInt byte[] 5", "setByte int[] 5", "get int[][] 0",
        "getInt int[][] 0", "getLength String", "getLength null", "set Object[] null",
        "set int[] null", "set Integer[] String", "set int[] Long"};
    for (String c : cases) {
      String[] p = c.split(" ");
      Object a;
      switch (p[1]) {
        case "byte[]": a = new byte[2]; break;
        case "int[]": a = new int[2]; break;
        case "int[][]": a = new int[][] {{1, 2}}; break;
        case "Object[]": a = new Object[2]; break;
        case "Integer[]": a = new Integer[2]; break;
        case "String": a = "s"; break;
        default: a = null;
      }
      int index = p.length > 2 && !p[2].equals("null") && !p[2].equals("String")
          && !p[2].equals("Long") ? Integer.parseInt(p[2]) : 0;
      try {
        Object result = null;
        switch (p[0]) {
          case "getInt": result = Array.getInt(a, index); break;
          case "setInt": Array.setInt(a, index, 1); break;
          case "setByte": Array.setByte(a, index, (byte) 1); break;
          case "get": result = Array.get(a, index); break;
          case "getLength": result = Array.getLength(a); break;
          default:
            Object v = p[2].equals("String") ? "str" : p[2].equals("Long") ? (Object) 5L : null;
            Array.set(a, index, v);
        }
        System.out.println(c + ": " + (result instanceof int[]
            ? "int[" + ((int[]) result).length + "]" : result));
      } catch (ArrayIndexOutOfBoundsException e) {
        System.out.println(c + ": ArrayIndexOutOfBoundsException");
      } catch (RuntimeException e) {
        System.out.println(c + ": " + e.getClass().getName() + ": " + e.getMessage());
      }
    }
    int[][][] cube = (int[][][]) Array.newInstance(int.class, 2, 3, 4);
    System.out.println("cube " + cube.length + " " + cube[1].length + " " + cube[1][2].length);
    String[][] grid = (String[][]) Array.newInstance(String[].class, 3);
    System.out.println("grid " + grid.length + " " + grid[0] + " " + grid.getClass().getName());
    Object partial = Array.newInstance(long[].class, 2, 5);
    System.out.println("partial " + partial.getClass().getName() + " "
        + ((long[][][]) partial)[1][4]);
    for (int[] dims : new int[][] {{}, {-1}, {2, -1}}) {
      try {
        Array.newInstance(int.class, dims);
      } catch (IllegalArgumentException | NegativeArraySizeException e) {
        System.out.println(dims.length + " dims: " + e.getClass().getName());
      }
    }
    try {
      Array.newInstance(void.class, 1);
    } catch (IllegalArgumentException e) {
      System.out.println("void: IllegalArgumentException");
    }
    System.out.println("done");
  }
}
