import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;

/**
 * Threads released together on new invokeExact and invoke sites of many shapes: every site links
 * once whoever gets there first, and every call answers what the handle computes.
 */
public class HandleRaces {
  static final Object gate = new Object();
  static boolean open;

  static int m1(int a, int b) {
    return (int) (a + b * 1);
  }

  static int m2(long a, int b) {
    return (int) (a + b * 2);
  }

  static int m3(double a, int b) {
    return (int) (a + b * 3);
  }

  static int m4(float a, int b) {
    return (int) (a + b * 4);
  }

  static int m5(short a, int b) {
    return (int) (a + b * 5);
  }

  static int m6(String a, int b) {
    return (int) (a.length() + b * 6);
  }

  static int m7(Object a, int b) {
    return (int) (a.hashCode() + b * 7);
  }

  static long m8(int a, int b) {
    return (long) (a + b * 8);
  }

  static long m9(long a, int b) {
    return (long) (a + b * 9);
  }

  static long m10(double a, int b) {
    return (long) (a + b * 10);
  }

  static long m11(float a, int b) {
    return (long) (a + b * 11);
  }

  static long m12(short a, int b) {
    return (long) (a + b * 12);
  }

  static long m13(String a, int b) {
    return (long) (a.length() + b * 13);
  }

  static long m14(Object a, int b) {
    return (long) (a.hashCode() + b * 14);
  }

  static double m15(int a, int b) {
    return (double) (a + b * 15);
  }

  static double m16(long a, int b) {
    return (double) (a + b * 16);
  }

  static double m17(double a, int b) {
    return (double) (a + b * 17);
  }

  static double m18(float a, int b) {
    return (double) (a + b * 18);
  }

  static double m19(short a, int b) {
    return (double) (a + b * 19);
  }

  static double m20(String a, int b) {
    return (double) (a.length() + b * 20);
  }

  static double m21(Object a, int b) {
    return (double) (a.hashCode() + b * 21);
  }

  static float m22(int a, int b) {
    return (float) (a + b * 22);
  }

  static float m23(long a, int b) {
    return (float) (a + b * 23);
  }

  static float m24(double a, int b) {
    return (float) (a + b * 24);
  }

  static float m25(float a, int b) {
    return (float) (a + b * 25);
  }

  static float m26(short a, int b) {
    return (float) (a + b * 26);
  }

  static float m27(String a, int b) {
    return (float) (a.length() + b * 27);
  }

  static float m28(Object a, int b) {
    return (float) (a.hashCode() + b * 28);
  }

  static short m29(int a, int b) {
    return (short) (a + b * 29);
  }

  static short m30(long a, int b) {
    return (short) (a + b * 30);
  }

  static short m31(double a, int b) {
    return (short) (a + b * 31);
  }

  static short m32(float a, int b) {
    return (short) (a + b * 32);
  }

  static short m33(short a, int b) {
    return (short) (a + b * 33);
  }

  static short m34(String a, int b) {
    return (short) (a.length() + b * 34);
  }

  static short m35(Object a, int b) {
    return (short) (a.hashCode() + b * 35);
  }

  static byte m36(int a, int b) {
    return (byte) (a + b * 36);
  }

  static byte m37(long a, int b) {
    return (byte) (a + b * 37);
  }

  static byte m38(double a, int b) {
    return (byte) (a + b * 38);
  }

  static byte m39(float a, int b) {
    return (byte) (a + b * 39);
  }

  static byte m40(short a, int b) {
    return (byte) (a + b * 40);
  }

  static byte m41(String a, int b) {
    return (byte) (a.length() + b * 41);
  }

  static byte m42(Object a, int b) {
    return (byte) (a.hashCode() + b * 42);
  }

  static char m43(int a, int b) {
    return (char) ('a' + (a + b * 43) % 26);
  }

  static char m44(long a, int b) {
    return (char) ('a' + (a + b * 44) % 26);
  }

  static char m45(double a, int b) {
    return (char) ('a' + (a + b * 45) % 26);
  }

  static char m46(float a, int b) {
    return (char) ('a' + (a + b * 46) % 26);
  }

  static char m47(short a, int b) {
    return (char) ('a' + (a + b * 47) % 26);
  }

  static char m48(String a, int b) {
    return (char) ('a' + (a.length() + b * 48) % 26);
  }

  static char m49(Object a, int b) {
    return (char) ('a' + (a.hashCode() + b * 49) % 26);
  }

  static boolean m50(int a, int b) {
    return ((a + b * 50) % 2 == 0);
  }

  static boolean m51(long a, int b) {
    return ((a + b * 51) % 2 == 0);
  }

  static boolean m52(double a, int b) {
    return ((a + b * 52) % 2 == 0);
  }

  static boolean m53(float a, int b) {
    return ((a + b * 53) % 2 == 0);
  }

  static boolean m54(short a, int b) {
    return ((a + b * 54) % 2 == 0);
  }

  static boolean m55(String a, int b) {
    return ((a.length() + b * 55) % 2 == 0);
  }

  static boolean m56(Object a, int b) {
    return ((a.hashCode() + b * 56) % 2 == 0);
  }

  static String m57(int a, int b) {
    return String.valueOf(a + b * 57);
  }

  static String m58(long a, int b) {
    return String.valueOf(a + b * 58);
  }

  static String m59(double a, int b) {
    return String.valueOf(a + b * 59);
  }

  static String m60(float a, int b) {
    return String.valueOf(a + b * 60);
  }

  static String m61(short a, int b) {
    return String.valueOf(a + b * 61);
  }

  static String m62(String a, int b) {
    return String.valueOf(a.length() + b * 62);
  }

  static String m63(Object a, int b) {
    return String.valueOf(a.hashCode() + b * 63);
  }

  static Object m64(int a, int b) {
    return Integer.valueOf((int) (a + b * 64));
  }

  static Object m65(long a, int b) {
    return Integer.valueOf((int) (a + b * 65));
  }

  static Object m66(double a, int b) {
    return Integer.valueOf((int) (a + b * 66));
  }

  static Object m67(float a, int b) {
    return Integer.valueOf((int) (a + b * 67));
  }

  static Object m68(short a, int b) {
    return Integer.valueOf((int) (a + b * 68));
  }

  static Object m69(String a, int b) {
    return Integer.valueOf((int) (a.length() + b * 69));
  }

  static Object m70(Object a, int b) {
    return Integer.valueOf((int) (a.hashCode() + b * 70));
  }

  static long site(MethodHandles.Lookup l, int k, int x) throws Throwable {
    switch (k) {
      case 1: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m1",
            MethodType.methodType(int.class, int.class, int.class));
        int r = (int) h.invoke(x, x);
        return r;
      }
      case 2: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m2",
            MethodType.methodType(int.class, long.class, int.class));
        int r = (int) h.invokeExact((long) x, x);
        return r;
      }
      case 3: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m3",
            MethodType.methodType(int.class, double.class, int.class));
        int r = (int) h.invoke((double) x, x);
        return r;
      }
      case 4: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m4",
            MethodType.methodType(int.class, float.class, int.class));
        int r = (int) h.invokeExact((float) x, x);
        return r;
      }
      case 5: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m5",
            MethodType.methodType(int.class, short.class, int.class));
        int r = (int) h.invoke((short) x, x);
        return r;
      }
      case 6: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m6",
            MethodType.methodType(int.class, String.class, int.class));
        int r = (int) h.invokeExact("s" + x, x);
        return r;
      }
      case 7: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m7",
            MethodType.methodType(int.class, Object.class, int.class));
        int r = (int) h.invoke((Object) Integer.valueOf(x), x);
        return r;
      }
      case 8: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m8",
            MethodType.methodType(long.class, int.class, int.class));
        long r = (long) h.invokeExact(x, x);
        return r;
      }
      case 9: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m9",
            MethodType.methodType(long.class, long.class, int.class));
        long r = (long) h.invoke((long) x, x);
        return r;
      }
      case 10: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m10",
            MethodType.methodType(long.class, double.class, int.class));
        long r = (long) h.invokeExact((double) x, x);
        return r;
      }
      case 11: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m11",
            MethodType.methodType(long.class, float.class, int.class));
        long r = (long) h.invoke((float) x, x);
        return r;
      }
      case 12: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m12",
            MethodType.methodType(long.class, short.class, int.class));
        long r = (long) h.invokeExact((short) x, x);
        return r;
      }
      case 13: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m13",
            MethodType.methodType(long.class, String.class, int.class));
        long r = (long) h.invoke("s" + x, x);
        return r;
      }
      case 14: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m14",
            MethodType.methodType(long.class, Object.class, int.class));
        long r = (long) h.invokeExact((Object) Integer.valueOf(x), x);
        return r;
      }
      case 15: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m15",
            MethodType.methodType(double.class, int.class, int.class));
        double r = (double) h.invoke(x, x);
        return (long) r;
      }
      case 16: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m16",
            MethodType.methodType(double.class, long.class, int.class));
        double r = (double) h.invokeExact((long) x, x);
        return (long) r;
      }
      case 17: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m17",
            MethodType.methodType(double.class, double.class, int.class));
        double r = (double) h.invoke((double) x, x);
        return (long) r;
      }
      case 18: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m18",
            MethodType.methodType(double.class, float.class, int.class));
        double r = (double) h.invokeExact((float) x, x);
        return (long) r;
      }
      case 19: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m19",
            MethodType.methodType(double.class, short.class, int.class));
        double r = (double) h.invoke((short) x, x);
        return (long) r;
      }
      case 20: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m20",
            MethodType.methodType(double.class, String.class, int.class));
        double r = (double) h.invokeExact("s" + x, x);
        return (long) r;
      }
      case 21: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m21",
            MethodType.methodType(double.class, Object.class, int.class));
        double r = (double) h.invoke((Object) Integer.valueOf(x), x);
        return (long) r;
      }
      case 22: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m22",
            MethodType.methodType(float.class, int.class, int.class));
        float r = (float) h.invokeExact(x, x);
        return (long) r;
      }
      case 23: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m23",
            MethodType.methodType(float.class, long.class, int.class));
        float r = (float) h.invoke((long) x, x);
        return (long) r;
      }
      case 24: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m24",
            MethodType.methodType(float.class, double.class, int.class));
        float r = (float) h.invokeExact((double) x, x);
        return (long) r;
      }
      case 25: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m25",
            MethodType.methodType(float.class, float.class, int.class));
        float r = (float) h.invoke((float) x, x);
        return (long) r;
      }
      case 26: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m26",
            MethodType.methodType(float.class, short.class, int.class));
        float r = (float) h.invokeExact((short) x, x);
        return (long) r;
      }
      case 27: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m27",
            MethodType.methodType(float.class, String.class, int.class));
        float r = (float) h.invoke("s" + x, x);
        return (long) r;
      }
      case 28: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m28",
            MethodType.methodType(float.class, Object.class, int.class));
        float r = (float) h.invokeExact((Object) Integer.valueOf(x), x);
        return (long) r;
      }
      case 29: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m29",
            MethodType.methodType(short.class, int.class, int.class));
        short r = (short) h.invoke(x, x);
        return r;
      }
      case 30: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m30",
            MethodType.methodType(short.class, long.class, int.class));
        short r = (short) h.invokeExact((long) x, x);
        return r;
      }
      case 31: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m31",
            MethodType.methodType(short.class, double.class, int.class));
        short r = (short) h.invoke((double) x, x);
        return r;
      }
      case 32: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m32",
            MethodType.methodType(short.class, float.class, int.class));
        short r = (short) h.invokeExact((float) x, x);
        return r;
      }
      case 33: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m33",
            MethodType.methodType(short.class, short.class, int.class));
        short r = (short) h.invoke((short) x, x);
        return r;
      }
      case 34: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m34",
            MethodType.methodType(short.class, String.class, int.class));
        short r = (short) h.invokeExact("s" + x, x);
        return r;
      }
      case 35: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m35",
            MethodType.methodType(short.class, Object.class, int.class));
        short r = (short) h.invoke((Object) Integer.valueOf(x), x);
        return r;
      }
      case 36: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m36",
            MethodType.methodType(byte.class, int.class, int.class));
        byte r = (byte) h.invokeExact(x, x);
        return r;
      }
      case 37: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m37",
            MethodType.methodType(byte.class, long.class, int.class));
        byte r = (byte) h.invoke((long) x, x);
        return r;
      }
      case 38: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m38",
            MethodType.methodType(byte.class, double.class, int.class));
        byte r = (byte) h.invokeExact((double) x, x);
        return r;
      }
      case 39: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m39",
            MethodType.methodType(byte.class, float.class, int.class));
        byte r = (byte) h.invoke((float) x, x);
        return r;
      }
      case 40: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m40",
            MethodType.methodType(byte.class, short.class, int.class));
        byte r = (byte) h.invokeExact((short) x, x);
        return r;
      }
      case 41: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m41",
            MethodType.methodType(byte.class, String.class, int.class));
        byte r = (byte) h.invoke("s" + x, x);
        return r;
      }
      case 42: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m42",
            MethodType.methodType(byte.class, Object.class, int.class));
        byte r = (byte) h.invokeExact((Object) Integer.valueOf(x), x);
        return r;
      }
      case 43: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m43",
            MethodType.methodType(char.class, int.class, int.class));
        char r = (char) h.invoke(x, x);
        return r;
      }
      case 44: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m44",
            MethodType.methodType(char.class, long.class, int.class));
        char r = (char) h.invokeExact((long) x, x);
        return r;
      }
      case 45: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m45",
            MethodType.methodType(char.class, double.class, int.class));
        char r = (char) h.invoke((double) x, x);
        return r;
      }
      case 46: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m46",
            MethodType.methodType(char.class, float.class, int.class));
        char r = (char) h.invokeExact((float) x, x);
        return r;
      }
      case 47: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m47",
            MethodType.methodType(char.class, short.class, int.class));
        char r = (char) h.invoke((short) x, x);
        return r;
      }
      case 48: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m48",
            MethodType.methodType(char.class, String.class, int.class));
        char r = (char) h.invokeExact("s" + x, x);
        return r;
      }
      case 49: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m49",
            MethodType.methodType(char.class, Object.class, int.class));
        char r = (char) h.invoke((Object) Integer.valueOf(x), x);
        return r;
      }
      case 50: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m50",
            MethodType.methodType(boolean.class, int.class, int.class));
        boolean r = (boolean) h.invokeExact(x, x);
        return (r ? 1 : 0);
      }
      case 51: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m51",
            MethodType.methodType(boolean.class, long.class, int.class));
        boolean r = (boolean) h.invoke((long) x, x);
        return (r ? 1 : 0);
      }
      case 52: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m52",
            MethodType.methodType(boolean.class, double.class, int.class));
        boolean r = (boolean) h.invokeExact((double) x, x);
        return (r ? 1 : 0);
      }
      case 53: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m53",
            MethodType.methodType(boolean.class, float.class, int.class));
        boolean r = (boolean) h.invoke((float) x, x);
        return (r ? 1 : 0);
      }
      case 54: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m54",
            MethodType.methodType(boolean.class, short.class, int.class));
        boolean r = (boolean) h.invokeExact((short) x, x);
        return (r ? 1 : 0);
      }
      case 55: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m55",
            MethodType.methodType(boolean.class, String.class, int.class));
        boolean r = (boolean) h.invoke("s" + x, x);
        return (r ? 1 : 0);
      }
      case 56: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m56",
            MethodType.methodType(boolean.class, Object.class, int.class));
        boolean r = (boolean) h.invokeExact((Object) Integer.valueOf(x), x);
        return (r ? 1 : 0);
      }
      case 57: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m57",
            MethodType.methodType(String.class, int.class, int.class));
        String r = (String) h.invoke(x, x);
        return r.length();
      }
      case 58: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m58",
            MethodType.methodType(String.class, long.class, int.class));
        String r = (String) h.invokeExact((long) x, x);
        return r.length();
      }
      case 59: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m59",
            MethodType.methodType(String.class, double.class, int.class));
        String r = (String) h.invoke((double) x, x);
        return r.length();
      }
      case 60: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m60",
            MethodType.methodType(String.class, float.class, int.class));
        String r = (String) h.invokeExact((float) x, x);
        return r.length();
      }
      case 61: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m61",
            MethodType.methodType(String.class, short.class, int.class));
        String r = (String) h.invoke((short) x, x);
        return r.length();
      }
      case 62: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m62",
            MethodType.methodType(String.class, String.class, int.class));
        String r = (String) h.invokeExact("s" + x, x);
        return r.length();
      }
      case 63: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m63",
            MethodType.methodType(String.class, Object.class, int.class));
        String r = (String) h.invoke((Object) Integer.valueOf(x), x);
        return r.length();
      }
      case 64: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m64",
            MethodType.methodType(Object.class, int.class, int.class));
        Object r = (Object) h.invokeExact(x, x);
        return r.hashCode();
      }
      case 65: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m65",
            MethodType.methodType(Object.class, long.class, int.class));
        Object r = (Object) h.invoke((long) x, x);
        return r.hashCode();
      }
      case 66: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m66",
            MethodType.methodType(Object.class, double.class, int.class));
        Object r = (Object) h.invokeExact((double) x, x);
        return r.hashCode();
      }
      case 67: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m67",
            MethodType.methodType(Object.class, float.class, int.class));
        Object r = (Object) h.invoke((float) x, x);
        return r.hashCode();
      }
      case 68: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m68",
            MethodType.methodType(Object.class, short.class, int.class));
        Object r = (Object) h.invokeExact((short) x, x);
        return r.hashCode();
      }
      case 69: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m69",
            MethodType.methodType(Object.class, String.class, int.class));
        Object r = (Object) h.invoke("s" + x, x);
        return r.hashCode();
      }
      case 70: {
        MethodHandle h = l.findStatic(HandleRaces.class, "m70",
            MethodType.methodType(Object.class, Object.class, int.class));
        Object r = (Object) h.invokeExact((Object) Integer.valueOf(x), x);
        return r.hashCode();
      }
      default:
        return 0;
    }
  }

  public static void main(String[] args) throws Exception {
    final int threads = 8;
    final int sites = 70;
    final long[][] seen = new long[threads][sites + 1];
    final MethodHandles.Lookup l = MethodHandles.lookup();
    Thread[] all = new Thread[threads];
    for (int t = 0; t < threads; t++) {
      final int me = t;
      all[t] = new Thread() {
        @Override
        public void run() {
          synchronized (gate) {
            while (!open) {
              try {
                gate.wait();
              } catch (InterruptedException e) {
                return;
              }
            }
          }
          try {
            for (int i = 0; i < sites; i++) {
              int k = 1 + (i + me * 7) % sites;
              seen[me][k] = site(l, k, 5);
            }
          } catch (Throwable e) {
            seen[me][0] = -1;
            e.printStackTrace();
          }
        }
      };
      all[t].start();
    }
    synchronized (gate) {
      open = true;
      gate.notifyAll();
    }
    for (Thread t : all) {
      t.join();
    }
    int agree = 0;
    long sum = 0;
    for (int k = 1; k <= sites; k++) {
      boolean one = true;
      for (int t = 1; t < threads; t++) {
        one &= seen[t][k] == seen[0][k];
      }
      if (one) {
        agree++;
      }
      sum += seen[0][k];
    }
    System.out.println("sites every thread agrees on: " + agree + " of " + sites);
    System.out.println("sum " + sum);
  }
}
