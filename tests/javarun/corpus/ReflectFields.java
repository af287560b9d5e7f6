import java.lang.reflect.Field;

/**
 * Field get and set of every kind (static, final, volatile, private, each primitive type and
 * references), each typed getter and setter against each field type: the value or the
 * exception with its text.
 */
public class ReflectFields {
  static class Holder {
    boolean z = true;
    byte b = -7;
    short s = -300;
    char c = '\uffff';
    int i = -70000;
    long j = 1L << 40;
    float f = 1.5f;
    double d = -2.25;
    Object o = "obj";
    volatile int vi = 11;
    volatile long vj = 12;
    volatile Object vo = "vol";
    final int fi = 99;
    private String secret = "hidden";
    Runnable r = null;
    CharSequence cs = "seq";
  }

  static class Statics {
    static int si = 5;
    static final int SFI = 6;
    static final String SFS = new String("const");
    static volatile double svd = 0.5;
    static String touched = "initialised";
    static {
      System.out.println("Statics initialised");
    }
  }

  static class Sub extends Holder {
    int i = 1;
  }

  static final String[] KINDS = {"z", "b", "s", "c", "i", "j", "f", "d", "o"};
  static final String[] TYPES = {"Boolean", "Byte", "Short", "Char", "Int", "Long", "Float",
      "Double", ""};

  static String describe(Throwable t) {
    return t.getClass().getName() + ": " + t.getMessage();
  }

  static Object typedGet(Field f, Object obj, String type) throws Exception {
    switch (type) {
      case "Boolean": return f.getBoolean(obj);
      case "Byte": return f.getByte(obj);
      case "Short": return f.getShort(obj);
      case "Char": return (int) f.getChar(obj);
      case "Int": return f.getInt(obj);
      case "Long": return f.getLong(obj);
      case "Float": return f.getFloat(obj);
      case "Double": return f.getDouble(obj);
      default: return f.get(obj);
    }
  }

  static void typedSet(Field f, Object obj, String type) throws Exception {
    switch (type) {
      case "Boolean": f.setBoolean(obj, false); return;
      case "Byte": f.setByte(obj, (byte) 3); return;
      case "Short": f.setShort(obj, (short) 4); return;
      case "Char": f.setChar(obj, 'A'); return;
      case "Int": f.setInt(obj, 6); return;
      case "Long": f.setLong(obj, 7L); return;
      case "Float": f.setFloat(obj, 8.5f); return;
      case "Double": f.setDouble(obj, 9.25); return;
      default: f.set(obj, Integer.valueOf(10));
    }
  }

  public static void main(String[] args) throws Exception {
    // The typed getters and setters against each field type.
    for (String kind : KINDS) {
      Field f = Holder.class.getDeclaredField(kind);
      for (String type : TYPES) {
        Holder h = new Holder();
        String got;
        try {
          got = String.valueOf(typedGet(f, h, type));
        } catch (IllegalArgumentException e) {
          got = describe(e);
        }
        String set;
        try {
          typedSet(f, h, type);
          set = "-> " + f.get(h);
        } catch (IllegalArgumentException e) {
          set = describe(e);
        }
        System.out.println(kind + " get" + type + ": " + got + " | set" + type + ": " + set);
      }
    }
    // set(Object) with each wrapper into each field type.
    Object[] values = {Boolean.TRUE, Byte.valueOf((byte) 1), Short.valueOf((short) 2),
        Character.valueOf('c'), Integer.valueOf(3), Long.valueOf(4), Float.valueOf(5.5f),
        Double.valueOf(6.5), "text", null};
    for (String kind : KINDS) {
      Field f = Holder.class.getDeclaredField(kind);
      StringBuilder sb = new StringBuilder(kind).append(" set:");
      for (Object v : values) {
        Holder h = new Holder();
        try {
          f.set(h, v);
          sb.append(" ").append(f.get(h));
        } catch (IllegalArgumentException e) {
          sb.append(" [").append(e.getMessage()).append("]");
        }
      }
      System.out.println(sb);
    }
    // Volatile, final, private, interface-typed and inherited fields.
    Holder h = new Holder();
    Field vi = Holder.class.getDeclaredField("vi");
    vi.setInt(h, 21);
    System.out.println("vi " + vi.getInt(h) + " vj " + Holder.class.getDeclaredField("vj").get(h)
        + " vo " + Holder.class.getDeclaredField("vo").get(h));
    Field fi = Holder.class.getDeclaredField("fi");
    try {
      fi.setInt(h, 1);
    } catch (IllegalAccessException e) {
      System.out.println(describe(e));
    }
    try {
      fi.set(h, 1);
    } catch (IllegalAccessException e) {
      System.out.println(describe(e));
    }
    fi.setAccessible(true);
    fi.setInt(h, 100);
    System.out.println("final after setAccessible " + fi.getInt(h));
    Field secret = Holder.class.getDeclaredField("secret");
    try {
      secret.get(h);
    } catch (IllegalAccessException e) {
      System.out.println("private: IllegalAccessException");
    }
    secret.setAccessible(true);
    System.out.println("private " + secret.get(h));
    Field r = Holder.class.getDeclaredField("r");
    Runnable run = new Runnable() {
      @Override
      public void run() {
        System.out.println("ran");
      }
    };
    r.set(h, run);
    ((Runnable) r.get(h)).run();
    try {
      r.set(h, "not runnable");
    } catch (IllegalArgumentException e) {
      System.out.println(describe(e));
    }
    Field cs = Holder.class.getDeclaredField("cs");
    cs.set(h, new StringBuilder("built"));
    System.out.println("cs " + cs.get(h));
    Sub sub = new Sub();
    Field inherited = Holder.class.getDeclaredField("i");
    inherited.setInt(sub, 5);
    System.out.println("inherited " + inherited.getInt(sub) + " own "
        + Sub.class.getDeclaredField("i").getInt(sub));
    try {
      inherited.getInt("a string");
    } catch (IllegalArgumentException e) {
      System.out.println(describe(e));
    }
    try {
      inherited.getInt(null);
    } catch (NullPointerException e) {
      System.out.println("NullPointerException");
    }
    // Statics: the class is initialised by the first access.
    System.out.println("before statics");
    Field si = Statics.class.getDeclaredField("si");
    System.out.println("field found");
    System.out.println("si " + si.getInt(null));
    si.setInt("ignored", 50);
    System.out.println("si " + Statics.si);
    Field sfi = Statics.class.getDeclaredField("SFI");
    System.out.println("SFI " + sfi.get(null));
    sfi.setAccessible(true);
    try {
      sfi.setInt(null, 1);
    } catch (IllegalAccessException e) {
      System.out.println(describe(e));
    }
    Field sfs = Statics.class.getDeclaredField("SFS");
    System.out.println("SFS " + sfs.get(null));
    try {
      sfs.set(null, "other");
    } catch (IllegalAccessException e) {
      System.out.println(describe(e));
    }
    Field svd = Statics.class.getDeclaredField("svd");
    svd.setDouble(null, 0.75);
    System.out.println("svd " + svd.getDouble(null) + " " + Statics.svd);

    System.out.println("done");
  }
}
