/**
 * JNI field access driven from Java through a gcc-built library (libjnifields.so): every field
 * function per type on instance fields near the object's start (short IDs), past byte 255 and
 * past the 127th field (long IDs), and on static fields, written from Java and read by the
 * library and the other way round. Prints the same on java 17.
 */
public class JniFields {
  static {
    System.loadLibrary("jnifields");
  }

  interface Shape {
    String name();
  }

  static class Base {
    int baseInt = 11;
  }

  static class Holder extends Base implements Shape {
    boolean z;
    byte b;
    char c;
    short s;
    int i;
    long j;
    float f;
    double d;
    Object o;
    long p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19, p20, p21, p22, p23, p24, p25, p26, p27, p28, p29, p30, p31, p32, p33, p34, p35, p36, p37, p38, p39;
    boolean zFar;
    byte bFar;
    char cFar;
    short sFar;
    int iFar;
    long jFar;
    float fFar;
    double dFar;
    Object oFar;
    Shape shape;
    Runnable task;

    public String name() {
      return "holder";
    }
  }

  /** 130 fields: the last ones lie past index 126. */
  static class Wide {
    int w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18, w19, w20, w21, w22, w23, w24, w25, w26, w27, w28, w29, w30, w31, w32, w33, w34, w35, w36, w37, w38, w39, w40, w41, w42, w43, w44, w45, w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57, w58, w59, w60, w61, w62, w63, w64, w65, w66, w67, w68, w69, w70, w71, w72, w73, w74, w75, w76, w77, w78, w79, w80, w81, w82, w83, w84, w85, w86, w87, w88, w89, w90, w91, w92, w93, w94, w95, w96, w97, w98, w99, w100, w101, w102, w103, w104, w105, w106, w107, w108, w109, w110, w111, w112, w113, w114, w115, w116, w117, w118, w119, w120, w121, w122, w123, w124, w125, w126, w127, w128, w129;
  }

  static class Statics {
    static boolean z;
    static byte b;
    static char c;
    static short s;
    static int i;
    static long j;
    static float f;
    static double d;
    static Object o;
    static Shape shape;
  }

  static class Unrelated {}

  /** Reads the nine fields named by the suffix through Get<Type>Field. */
  static native String readInstance(Object holder, String suffix);
  /** Writes the eight primitive fields named by the suffix through Set<Type>Field. */
  static native void writeInstance(Object holder, String suffix, int seed);
  /** The static forms, given a class that is not the fields' own. */
  static native String readStatics(Class<?> unrelated);
  static native void writeStatics(Class<?> unrelated, int seed);
  /** SetBooleanField(2) then GetBooleanField; the field's reading in Java follows. */
  static native int booleanTwo(Object holder);
  /** The wide class's fields 0, 126, 127 and 129 written and read back. */
  static native String wide(Object wide);
  /** An inherited field and the interface-typed fields, each compared with the Java value. */
  static native String references(Object holder, Object shape, Object task);
  /** SetObjectField and SetStaticObjectField; the fields are then read in Java. */
  static native void setReferences(Object holder, Object near, Object far, Object shape,
      Object staticValue);

  static String javaView(Holder h, String suffix) {
    if (suffix.isEmpty()) {
      return h.z + " " + h.b + " " + (int) h.c + " " + h.s + " " + h.i + " " + h.j + " " + h.f
          + " " + h.d;
    }
    return h.zFar + " " + h.bFar + " " + (int) h.cFar + " " + h.sFar + " " + h.iFar + " "
        + h.jFar + " " + h.fFar + " " + h.dFar;
  }

  static String staticsView() {
    return Statics.z + " " + Statics.b + " " + (int) Statics.c + " " + Statics.s + " " + Statics.i
        + " " + Statics.j + " " + Statics.f + " " + Statics.d;
  }

  public static void main(String[] args) {
    Holder h = new Holder();
    System.out.println("fresh near: " + readInstance(h, ""));
    System.out.println("fresh far: " + readInstance(h, "Far"));
    h.z = true;
    h.b = Byte.MIN_VALUE;
    h.c = Character.MAX_VALUE;
    h.s = Short.MIN_VALUE;
    h.i = Integer.MIN_VALUE;
    h.j = Long.MIN_VALUE;
    h.f = Float.MIN_VALUE;
    h.d = -Double.MAX_VALUE;
    h.o = "near object";
    h.zFar = true;
    h.bFar = Byte.MAX_VALUE;
    h.cFar = (char) 0x8000;
    h.sFar = Short.MAX_VALUE;
    h.iFar = Integer.MAX_VALUE;
    h.jFar = Long.MAX_VALUE;
    h.fFar = Float.NaN;
    h.dFar = Double.NEGATIVE_INFINITY;
    h.oFar = Integer.valueOf(4242);
    System.out.println("java-written near: " + readInstance(h, ""));
    System.out.println("java-written far: " + readInstance(h, "Far"));
    for (int seed = 1; seed <= 3; ++seed) {
      writeInstance(h, "", seed);
      writeInstance(h, "Far", seed * 7);
      System.out.println("native-written " + seed + " near: " + javaView(h, ""));
      System.out.println("native-written " + seed + " far: " + javaView(h, "Far"));
    }
    System.out.println("statics fresh: " + readStatics(Unrelated.class));
    Statics.z = true;
    Statics.b = -5;
    Statics.c = 'Q';
    Statics.s = -300;
    Statics.i = 123456789;
    Statics.j = -9876543210L;
    Statics.f = 2.5f;
    Statics.d = Math.PI;
    Statics.o = "static object";
    System.out.println("statics java-written: " + readStatics(Unrelated.class));
    writeStatics(String.class, 5);
    System.out.println("statics native-written: " + staticsView());
    Wide w = new Wide();
    w.w126 = 126;
    w.w127 = 127;
    System.out.println("wide: " + wide(w) + " / java " + w.w0 + " " + w.w126 + " " + w.w127 + " "
        + w.w129);
    h.shape = h;
    h.task =
        new Runnable() {
          public void run() {
            System.out.println("task ran");
          }
        };
    h.o = null;
    System.out.println("references: " + references(h, h, h.task));
    Holder other = new Holder();
    setReferences(h, "set near", new StringBuilder("set far"), other, new int[] {7, 8});
    // Collections in between: the stored references must stay valid.
    for (int k = 0; k < 3; ++k) {
      System.gc();
      byte[][] garbage = new byte[2000][];
      for (int g = 0; g < garbage.length; ++g) garbage[g] = new byte[512];
    }
    System.out.println("set: " + h.o + ", " + h.oFar + ", shape is other " + (h.shape == other)
        + " " + h.shape.name() + ", task " + h.task + ", static "
        + ((int[]) Statics.o)[1] + ", static shape is other " + (Statics.shape == other));
    System.out.println("after set: " + readInstance(h, "") + " / " + readInstance(h, "Far"));
    // A jboolean of 2 is stored as its lowest bit: the field reads false in Java.
    int two = booleanTwo(h);
    System.out.println("boolean 2 reads " + two + ", in Java " + h.z + " " + (h.z ? "set" : "clear"));
  }
}
