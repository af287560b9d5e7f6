import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.lang.reflect.Constructor;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.Collection;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Random;
import java.util.function.Function;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import jdk.internal.org.objectweb.asm.ClassReader;
import jdk.internal.org.objectweb.asm.ClassVisitor;
import jdk.internal.org.objectweb.asm.ClassWriter;
import jdk.internal.org.objectweb.asm.MethodVisitor;
import jdk.internal.org.objectweb.asm.Opcodes;
import jdk.internal.org.objectweb.asm.commons.ClassRemapper;
import jdk.internal.org.objectweb.asm.commons.Remapper;

/**
 * Runs our class library's own implementations on java 17 and compares their answers with the
 * platform's, in one run. The classes under test are read from rt.jar and renamed from
 * java.lang.X to qvmcheck.X (with every reference among them renamed alike), so they load beside
 * the platform's classes; everything else they use (String, System, StrictMath) stays the
 * platform's. Of the kernel natives they reach, Class.getPrimitiveClass is redirected to
 * PrimitiveClasses.of, StackTraceElement.sameFrame to Frames.same, and Throwable's stack capture
 * is dropped (the tests set stack traces). Each table row is called on both sides through reflection: results are
 * compared as text, exceptions by simple class name and message.
 *
 * Usage: java --add-exports java.base/jdk.internal.org.objectweb.asm=ALL-UNNAMED
 *            --add-exports java.base/jdk.internal.org.objectweb.asm.commons=ALL-UNNAMED
 *            ImplCheck.java <rt.jar> [seeded floats and doubles each [print every mismatch]]
 */
public class ImplCheck {
  static final String[] UNDER_TEST = {"Integer", "Long", "Short", "Byte", "Boolean", "Character",
      "Math", "NumberFormatException", "AbstractStringBuilder", "StringBuilder", "StringBuffer",
      "Throwable", "FloatingDecimal", "BigNat"};

  /** Stands in for the kernel's Class.getPrimitiveClass. */
  public static final class PrimitiveClasses {
    public static Class<?> of(String name) {
      switch (name) {
        case "int": return int.class;
        case "long": return long.class;
        case "short": return short.class;
        case "byte": return byte.class;
        case "char": return char.class;
        case "boolean": return boolean.class;
        case "float": return float.class;
        case "double": return double.class;
        default: return void.class;
      }
    }
  }

  /**
   * Stands in for our StackTraceElement.sameFrame on the platform's elements, which carry no
   * kernel call sites: equal elements are the same frame.
   */
  public static final class Frames {
    public static boolean same(StackTraceElement a, StackTraceElement b, boolean bothInnermost) {
      return a.equals(b);
    }
  }

  static final class Loader extends ClassLoader {
    final Map<String, byte[]> bytes = new HashMap<>();

    Loader() {
      super(ImplCheck.class.getClassLoader());
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
      byte[] b = bytes.get(name);
      if (b == null) {
        throw new ClassNotFoundException(name);
      }
      return defineClass(name, b, 0, b.length);
    }
  }

  static Loader load(String jar) throws Exception {
    java.util.Set<String> renamed = new java.util.HashSet<>();
    for (String n : UNDER_TEST) {
      renamed.add("java/lang/" + n);
    }
    // Every class of our java.util (not java.util.function) is under test as well, as
    // qvmcheck.X beside the platform's java.util.X.
    try (ZipFile zip = new ZipFile(jar)) {
      for (ZipEntry entry : java.util.Collections.list(zip.entries())) {
        String name = entry.getName();
        if (name.startsWith("java/util/") && name.endsWith(".class")
            && name.indexOf('/', "java/util/".length()) < 0 && name.indexOf('$') < 0) {
          renamed.add(name.substring(0, name.length() - ".class".length()));
        }
      }
    }
    // The streams and readers that run without natives, file URLs and the class loaders.
    for (String n : new String[] {"java/io/Reader", "java/io/InputStreamReader",
        "java/io/BufferedReader", "java/io/FilterInputStream", "java/io/BufferedInputStream",
        "java/io/BufferedOutputStream", "java/io/ByteArrayInputStream",
        "java/io/ByteArrayOutputStream", "java/net/URL",
        "java/net/MalformedURLException", "java/net/URLClassLoader",
        "java/security/SecureClassLoader", "java/security/CodeSource",
        "java/security/ProtectionDomain", "sun/misc/Launcher", "sun/misc/Resource",
        "sun/misc/URLClassPath", "sun/misc/ParseUtil", "java/io/Writer", "java/io/StringWriter",
        "java/io/StringReader", "java/io/OutputStreamWriter", "java/io/BufferedWriter",
        "java/io/PrintWriter", "java/io/DataInput", "java/io/DataOutput",
        "java/io/DataInputStream", "java/io/DataOutputStream", "java/io/ModifiedUtf8",
        "java/io/Encodings", "sun/nio/cs/StreamDecoder", "sun/nio/cs/StreamEncoder",
        "sun/nio/cs/HistoricalNames"}) {
      renamed.add(n);
    }
    // The Unicode tables and their readers, which our Character asks beyond Latin-1.
    try (ZipFile zip = new ZipFile(jar)) {
      for (ZipEntry entry : java.util.Collections.list(zip.entries())) {
        String name = entry.getName();
        if (name.startsWith("com/corvantis/vex/unicode/") && name.endsWith(".class")) {
          renamed.add(name.substring(0, name.length() - ".class".length()));
        }
      }
    }
    // The buffers and the charsets, whole: they refer to one another (the byte buffer's views,
    // the coders' buffers).
    try (ZipFile zip = new ZipFile(jar)) {
      for (ZipEntry entry : java.util.Collections.list(zip.entries())) {
        String name = entry.getName();
        if (!name.endsWith(".class")) {
          continue;
        }
        String cls = name.substring(0, name.length() - ".class".length());
        String pkg = cls.substring(0, cls.lastIndexOf('/') + 1);
        // java.nio.charset's StandardCharsets, which nothing here uses, stays the platform's:
        // its simple name is sun.nio.cs's registry's.
        if ((pkg.equals("java/nio/") || pkg.equals("java/nio/charset/")
            || pkg.equals("sun/nio/cs/")) && !cls.equals("java/nio/charset/StandardCharsets")) {
          renamed.add(cls);
        }
      }
    }
    renamed.add("sun/nio/ch/DirectBuffer");
    Remapper remapper = new Remapper() {
      @Override
      public String map(String internalName) {
        String outer = internalName;
        int dollar = outer.indexOf('$');
        if (dollar >= 0) {
          outer = outer.substring(0, dollar);
        }
        return renamed.contains(outer)
            ? "qvmcheck/" + internalName.substring(internalName.lastIndexOf('/') + 1)
            : internalName;
      }
    };
    String primitives = PrimitiveClasses.class.getName().replace('.', '/');
    String frames = Frames.class.getName().replace('.', '/');
    Loader loader = new Loader();
    Map<String, String> superNames = new HashMap<>();
    try (ZipFile zip = new ZipFile(jar)) {
      for (ZipEntry entry : java.util.Collections.list(zip.entries())) {
        String name = entry.getName();
        if (name.endsWith(".class")) {
          try (InputStream in = zip.getInputStream(entry)) {
            ClassReader reader = new ClassReader(in.readAllBytes());
            String sup = reader.getSuperName();
            superNames.put(remapper.map(reader.getClassName()),
                sup == null ? null : remapper.map(sup));
          }
        }
      }
    }
    try (ZipFile zip = new ZipFile(jar)) {
      for (ZipEntry entry : java.util.Collections.list(zip.entries())) {
        String name = entry.getName();
        if (!name.endsWith(".class")) {
          continue;
        }
        String internal = name.substring(0, name.length() - 6);
        if (remapper.map(internal).equals(internal)) {
          continue;
        }
        byte[] original;
        try (InputStream in = zip.getInputStream(entry)) {
          original = in.readAllBytes();
        }
        // Frames are recomputed: a handler's java.lang.Throwable must not become ours.
        ClassWriter writer = new ClassWriter(ClassWriter.COMPUTE_FRAMES) {
          @Override
          protected String getCommonSuperClass(String t1, String t2) {
            List<String> chain = superChain(t1, superNames);
            for (String c = t2; c != null; c = superOf(c, superNames)) {
              if (chain.contains(c)) {
                return c;
              }
            }
            return "java/lang/Object";
          }
        };
        ClassVisitor redirect = new ClassVisitor(Opcodes.ASM7, writer) {
          String className;

          @Override
          public void visit(int version, int access, String name, String signature,
              String superName, String[] interfaces) {
            className = name;
            super.visit(version, access, name, signature, superName, interfaces);
          }

          @Override
          public MethodVisitor visitMethod(int access, String n, String d, String s, String[] e) {
            MethodVisitor mv = super.visitMethod(access, n, d, s, e);
            return new MethodVisitor(Opcodes.ASM7, mv) {
              @Override
              public void visitMethodInsn(int op, String owner, String mn, String md, boolean itf) {
                if (!owner.startsWith("qvmcheck/") && !className.equals("qvmcheck/Throwable")) {
                  // The platform's members take the platform's Throwable (but our Throwable
                  // passes itself, as ours, to the platform's exceptions it makes).
                  md = md.replace("Lqvmcheck/Throwable;", "Ljava/lang/Throwable;");
                }
                if (owner.equals("java/lang/Class") && mn.equals("getPrimitiveClass")) {
                  super.visitMethodInsn(op, primitives, "of", md, false);
                } else if (owner.equals("java/lang/StackTraceElement")
                    && mn.equals("sameFrame")) {
                  super.visitMethodInsn(Opcodes.INVOKESTATIC, frames, "same",
                      "(Ljava/lang/StackTraceElement;Ljava/lang/StackTraceElement;Z)Z", false);
                } else if (mn.equals("defineClass")
                    && md.equals("(Ljava/lang/String;[BIILqvmcheck/ProtectionDomain;)"
                        + "Ljava/lang/Class;")) {
                  // The platform's loader takes its own domains only: ours is dropped.
                  super.visitInsn(Opcodes.POP);
                  super.visitMethodInsn(op, owner, mn, "(Ljava/lang/String;[BII)Ljava/lang/Class;",
                      itf);
                } else if (mn.equals("definePackage") && md.endsWith(
                    "Ljava/lang/String;Lqvmcheck/URL;)Ljava/lang/Package;")) {
                  // The platform's loader takes its own URLs only: the seal base is dropped.
                  super.visitInsn(Opcodes.POP);
                  super.visitInsn(Opcodes.ACONST_NULL);
                  super.visitMethodInsn(op, owner, mn, md.replace("Lqvmcheck/URL;",
                      "Ljava/net/URL;"), itf);
                } else if (owner.equals("qvmcheck/Throwable") && mn.equals("fillInStackTrace")
                    && md.equals("(I)Lqvmcheck/Throwable;")) {
                  // Drops the int argument; the caller pops the receiver in place of the result.
                  super.visitInsn(Opcodes.POP);
                } else {
                  super.visitMethodInsn(op, owner, mn, md, itf);
                }
              }
            };
          }
        };
        new ClassReader(original).accept(new ClassRemapper(redirect, remapper),
            ClassReader.SKIP_FRAMES);
        loader.bytes.put(remapper.map(internal).replace('/', '.'), writer.toByteArray());
      }
    }
    return loader;
  }

  /** The superclass of an internal name: from rt.jar for ours, else the platform's. */
  static String superOf(String name, Map<String, String> superNames) {
    if (name.startsWith("qvmcheck/")) {
      return superNames.get(name);
    }
    try {
      Class<?> c = Class.forName(name.replace('/', '.'), false, ImplCheck.class.getClassLoader());
      if (c.isInterface()) {
        return "java/lang/Object";
      }
      Class<?> sup = c.getSuperclass();
      return sup == null ? null : sup.getName().replace('.', '/');
    } catch (ClassNotFoundException e) {
      return "java/lang/Object";
    }
  }

  static List<String> superChain(String name, Map<String, String> superNames) {
    List<String> chain = new ArrayList<>();
    for (String c = name; c != null; c = superOf(c, superNames)) {
      chain.add(c);
    }
    return chain;
  }

  static Loader loader;
  static int checks;
  static final List<String> failures = new ArrayList<>();

  static Class<?> ours(String simple) throws ClassNotFoundException {
    return Class.forName("qvmcheck." + simple, true, loader);
  }

  static Class<?> theirs(String simple) throws ClassNotFoundException {
    return Class.forName("java.lang." + simple);
  }

  /** The outcome of a call as text: its result, or its exception's simple name and message. */
  static String outcome(Method m, Object target, Object[] args) {
    try {
      return "=" + show(m.invoke(target, args));
    } catch (InvocationTargetException e) {
      Throwable t = e.getCause();
      return "!" + t.getClass().getSimpleName() + ": " + t.getMessage();
    } catch (IllegalAccessException e) {
      throw new AssertionError(e);
    }
  }

  static String show(Object o) {
    if (o instanceof char[]) {
      return "chars:" + new String((char[]) o);
    }
    if (o instanceof byte[]) {
      return "bytes:" + java.util.Arrays.toString((byte[]) o);
    }
    if (o != null && o.getClass().isArray() && !(o instanceof Object[])) {
      String text = java.util.Arrays.deepToString(new Object[] {o});
      return o.getClass().getSimpleName() + text.substring(1, text.length() - 1);
    }
    if (o instanceof Double) {
      return "double:" + Long.toHexString(Double.doubleToRawLongBits((Double) o));
    }
    if (o instanceof Float) {
      return "float:" + Integer.toHexString(Float.floatToRawIntBits((Float) o));
    }
    return String.valueOf(o);
  }

  static Method method(Class<?> c, String name, Class<?>... types) throws Exception {
    Method m = c.getDeclaredMethod(name, types);
    m.setAccessible(true);
    return m;
  }

  /** Calls a static method of both sides with every argument row and compares. */
  static void statics(String cls, String name, Class<?>[] types, List<Object[]> rows)
      throws Exception {
    Method mine = method(ours(cls), name, types);
    Method platform = method(theirs(cls), name, types);
    for (Object[] row : rows) {
      compare(cls + "." + name + java.util.Arrays.deepToString(row), outcome(mine, null, row),
          outcome(platform, null, row));
    }
  }

  /** Java 8's answers where java 17's newer Unicode rules differ. */
  static final Map<String, String> JAVA8_ANSWERS = new HashMap<>();

  static {
    // U+00B7 continues a Unicode identifier in java 17 (UAX #31's Other_ID_Continue), not in
    // Java 8, whose identifier parts are its documented categories.
    JAVA8_ANSWERS.put("Character.isUnicodeIdentifierPart[\u00b7]", "=false");
    JAVA8_ANSWERS.put("Character.isUnicodeIdentifierPart[183]", "=false");
  }

  static void compare(String what, String mine, String platform) {
    checks++;
    // java 17's helpful NullPointerException texts name the platform's parameters, which our
    // classes (built without parameter names) cannot; the class is what both promise.
    String helpful = "!NullPointerException: Cannot ";
    if ((platform.startsWith(helpful) || mine.startsWith(helpful))
        && platform.startsWith("!NullPointerException")
        && mine.startsWith("!NullPointerException")) {
      platform = mine = "!NullPointerException";
    }
    // java 17 parses an over-long unsigned long in two parts and names the first part's bad
    // index; the exception class is what both promise.
    if (platform.startsWith("!NumberFormatException: Error at index ")) {
      platform = "!NumberFormatException";
      mine = mine.startsWith("!NumberFormatException") ? platform : mine;
    }
    // Where Java 8's Character answers otherwise than java 17's, Java 8's answer holds
    // (tests/classlib/unicode/differences.txt gives the reasons).
    String java8 = JAVA8_ANSWERS.get(what);
    if (java8 != null) {
      platform = java8;
    }
    if (!mine.equals(platform)) {
      failures.add(what + ": ours " + mine + ", platform " + platform);
    }
  }

  static List<Object[]> rows(Object[]... rows) {
    return java.util.Arrays.asList(rows);
  }

  static final Random random = new Random(20261217L);

  static final int[] INT_EDGES = {0, 1, -1, 2, 7, 9, 10, 35, 36, 127, 128, -128, -129, 255, 256,
      32767, -32768, 65535, 65536, 1 << 30, Integer.MAX_VALUE, Integer.MIN_VALUE,
      Integer.MAX_VALUE - 1, Integer.MIN_VALUE + 1};
  static final long[] LONG_EDGES = {0L, 1L, -1L, 10L, 4294967295L, 4294967296L, -4294967296L,
      Long.MAX_VALUE, Long.MIN_VALUE, Long.MAX_VALUE - 1, Long.MIN_VALUE + 1, 1L << 62,
      999999999999999999L, -1000000000000000000L};

  static List<Integer> ints() {
    List<Integer> list = new ArrayList<>();
    for (int i : INT_EDGES) {
      list.add(i);
    }
    for (int i = 0; i < 300; i++) {
      list.add(random.nextInt() >> random.nextInt(32));
    }
    return list;
  }

  static List<Long> longs() {
    List<Long> list = new ArrayList<>();
    for (long l : LONG_EDGES) {
      list.add(l);
    }
    for (int i = 0; i < 300; i++) {
      list.add(random.nextLong() >> random.nextInt(64));
    }
    return list;
  }

  static void integerConversions() throws Exception {
    List<Object[]> byRadix = new ArrayList<>();
    List<Object[]> longByRadix = new ArrayList<>();
    List<Object[]> texts = new ArrayList<>();
    for (int radix = -1; radix <= 38; radix++) {
      for (int i : ints()) {
        byRadix.add(new Object[] {i, radix});
        if (radix >= 2 && radix <= 36) {
          texts.add(new Object[] {Integer.toString(i, radix), radix});
          texts.add(new Object[] {Integer.toUnsignedString(i, radix), radix});
          texts.add(new Object[] {Long.toString(i * 3L, radix), radix});
        }
      }
      for (long l : longs()) {
        longByRadix.add(new Object[] {l, radix});
        if (radix >= 2 && radix <= 36) {
          texts.add(new Object[] {Long.toString(l, radix), radix});
          texts.add(new Object[] {Long.toUnsignedString(l, radix), radix});
          texts.add(new Object[] {Long.toString(l, radix).toUpperCase(), radix});
        }
      }
    }
    // Decimal digits beyond Latin-1 and the full-width forms are not classified yet.
    String[] odd = {null, "", "-", "+", "+-1", "-+1", " 1", "1 ", "0x10", "１２", "Ｆ", "zZ",
        "2147483648", "-2147483649", "4294967296", "9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "00000000000000000000000000000000001",
        "-0", "+0", "127", "128", "-128", "-129", "32767", "32768", "-32769", "255", "256"};
    for (String s : odd) {
      for (int radix : new int[] {1, 2, 8, 10, 16, 36, 37}) {
        texts.add(new Object[] {s, radix});
      }
    }
    Class<?>[] intRadix = {int.class, int.class};
    Class<?>[] longRadix = {long.class, int.class};
    Class<?>[] textRadix = {String.class, int.class};
    statics("Integer", "toString", intRadix, byRadix);
    statics("Integer", "toUnsignedString", intRadix, byRadix);
    statics("Long", "toString", longRadix, longByRadix);
    statics("Long", "toUnsignedString", longRadix, longByRadix);
    for (String cls : new String[] {"Integer", "Long"}) {
      statics(cls, "parse" + (cls.equals("Integer") ? "Int" : "Long"), textRadix, texts);
      statics(cls, "parseUnsigned" + (cls.equals("Integer") ? "Int" : "Long"), textRadix, texts);
      statics(cls, "valueOf", textRadix, texts);
    }
    statics("Short", "parseShort", textRadix, texts);
    statics("Byte", "parseByte", textRadix, texts);
    List<Object[]> decodes = new ArrayList<>();
    for (String s : new String[] {"0", "-0", "010", "08", "0x1F", "0X1f", "#ff", "-#80", "+0x7f",
        "0x", "#", "-", "", "--1", "-0x-1", "0x80000000", "-0x80000000", "2147483648",
        "-2147483648", "0x8000000000000000", "-0x8000000000000000", "077777777777", "32768",
        "-32768", "0x7fff", "128", "-129", "0xff"}) {
      decodes.add(new Object[] {s});
    }
    for (String cls : new String[] {"Integer", "Long", "Short", "Byte"}) {
      statics(cls, "decode", new Class<?>[] {String.class}, decodes);
    }
    List<Object[]> single = new ArrayList<>();
    for (int i : ints()) {
      single.add(new Object[] {i});
    }
    for (String name : new String[] {"toString", "toHexString", "toOctalString", "toBinaryString",
        "toUnsignedString", "bitCount", "highestOneBit", "lowestOneBit", "numberOfLeadingZeros",
        "numberOfTrailingZeros", "reverse", "reverseBytes", "signum", "toUnsignedLong", "valueOf",
        "hashCode"}) {
      statics("Integer", name, new Class<?>[] {int.class}, single);
    }
    List<Object[]> singleLong = new ArrayList<>();
    for (long l : longs()) {
      singleLong.add(new Object[] {l});
    }
    for (String name : new String[] {"toString", "toHexString", "toOctalString", "toBinaryString",
        "toUnsignedString", "bitCount", "highestOneBit", "lowestOneBit", "numberOfLeadingZeros",
        "numberOfTrailingZeros", "reverse", "reverseBytes", "signum", "valueOf", "hashCode"}) {
      statics("Long", name, new Class<?>[] {long.class}, singleLong);
    }
    List<Object[]> pairs = new ArrayList<>();
    List<Object[]> longPairs = new ArrayList<>();
    List<Integer> someInts = ints().subList(0, 60);
    List<Long> someLongs = longs().subList(0, 50);
    for (int a : someInts) {
      for (int b : someInts) {
        pairs.add(new Object[] {a, b});
      }
    }
    for (long a : someLongs) {
      for (long b : someLongs) {
        longPairs.add(new Object[] {a, b});
      }
    }
    Class<?>[] twoInts = {int.class, int.class};
    Class<?>[] twoLongs = {long.class, long.class};
    for (String name : new String[] {"compare", "compareUnsigned", "divideUnsigned",
        "remainderUnsigned", "rotateLeft", "rotateRight"}) {
      statics("Integer", name, twoInts, pairs);
    }
    for (String name : new String[] {"addExact", "subtractExact", "multiplyExact", "floorDiv",
        "floorMod", "max", "min"}) {
      statics("Math", name, twoInts, pairs);
      statics("Math", name, twoLongs, longPairs);
    }
    for (String name : new String[] {"compare", "compareUnsigned", "divideUnsigned",
        "remainderUnsigned"}) {
      statics("Long", name, twoLongs, longPairs);
    }
    List<Object[]> rotations = new ArrayList<>();
    for (long a : someLongs) {
      for (int d : new int[] {0, 1, 13, 63, 64, 65, -1, -70}) {
        rotations.add(new Object[] {a, d});
      }
    }
    statics("Long", "rotateLeft", longRadix, rotations);
    statics("Long", "rotateRight", longRadix, rotations);
    for (String name : new String[] {"negateExact", "incrementExact", "decrementExact", "abs"}) {
      statics("Math", name, new Class<?>[] {int.class}, single);
      statics("Math", name, new Class<?>[] {long.class}, singleLong);
    }
    statics("Math", "toIntExact", new Class<?>[] {long.class}, singleLong);
    List<Object[]> shorts = new ArrayList<>();
    for (int i : ints()) {
      shorts.add(new Object[] {(short) i});
    }
    for (String name : new String[] {"toString", "valueOf", "reverseBytes", "toUnsignedInt",
        "toUnsignedLong", "hashCode"}) {
      statics("Short", name, new Class<?>[] {short.class}, shorts);
    }
    List<Object[]> bytes = new ArrayList<>();
    for (int i = -128; i < 128; i++) {
      bytes.add(new Object[] {(byte) i});
    }
    for (String name : new String[] {"toString", "valueOf", "toUnsignedInt", "toUnsignedLong",
        "hashCode"}) {
      statics("Byte", name, new Class<?>[] {byte.class}, bytes);
    }
    List<Object[]> booleans = rows(new Object[] {null}, new Object[] {"true"},
        new Object[] {"TRUE"}, new Object[] {"tRuE"}, new Object[] {"yes"}, new Object[] {""},
        new Object[] {"true "});
    statics("Boolean", "parseBoolean", new Class<?>[] {String.class}, booleans);
    statics("Boolean", "valueOf", new Class<?>[] {String.class}, booleans);
  }

  /** valueOf's caches: identical boxes exactly in the documented ranges. */
  static void caches() throws Exception {
    Object[][] kinds = {{"Integer", int.class}, {"Long", long.class}, {"Short", short.class},
        {"Byte", byte.class}, {"Character", char.class}};
    for (Object[] kind : kinds) {
      String cls = (String) kind[0];
      Class<?> type = (Class<?>) kind[1];
      Method mine = method(ours(cls), "valueOf", type);
      Method platform = method(theirs(cls), "valueOf", type);
      for (int i = -300; i <= 300; i++) {
        Object arg;
        if (type == int.class) {
          arg = i;
        } else if (type == long.class) {
          arg = (long) i;
        } else if (type == short.class) {
          arg = (short) i;
        } else if (type == byte.class) {
          arg = (byte) i;
        } else {
          arg = (char) (i & 0xffff);
        }
        boolean mineShared = mine.invoke(null, arg) == mine.invoke(null, arg);
        boolean platformShared = platform.invoke(null, arg) == platform.invoke(null, arg);
        compare(cls + ".valueOf(" + arg + ") identity", "" + mineShared, "" + platformShared);
      }
    }
    Method mine = method(ours("Boolean"), "valueOf", boolean.class);
    compare("Boolean.valueOf identity", "" + (mine.invoke(null, true) == mine.invoke(null, true)),
        "true");
  }

  static void characters() throws Exception {
    List<Object[]> chars = new ArrayList<>();
    List<Object[]> codePoints = new ArrayList<>();
    for (int c = 0; c < 256; c++) {
      chars.add(new Object[] {(char) c});
      codePoints.add(new Object[] {c});
    }
    for (int c : new int[] {0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000, 0xf8ff, 0xff10, 0xff19, 0xff21,
        0xff3a, 0xff41, 0xff5a, 0xfffe + 1}) {
      chars.add(new Object[] {(char) c});
      codePoints.add(new Object[] {c});
    }
    for (int c : new int[] {0xf0000, 0x10fffd, 0x10ffff, 0x110000, -1}) {
      codePoints.add(new Object[] {c});
    }
    String[] predicates = {"isLetter", "isDigit", "isLetterOrDigit", "isUpperCase", "isLowerCase",
        "isTitleCase", "isWhitespace", "isSpaceChar", "isISOControl", "isJavaIdentifierStart",
        "isJavaIdentifierPart", "isUnicodeIdentifierStart", "isUnicodeIdentifierPart",
        "isIdentifierIgnorable", "isDefined", "isMirrored", "getType", "getNumericValue",
        "toUpperCase", "toLowerCase", "toTitleCase"};
    for (String name : predicates) {
      statics("Character", name, new Class<?>[] {char.class}, chars);
      statics("Character", name, new Class<?>[] {int.class}, codePoints);
    }
    for (String name : new String[] {"isAlphabetic", "isValidCodePoint", "isBmpCodePoint",
        "isSupplementaryCodePoint", "charCount", "highSurrogate", "lowSurrogate", "toChars"}) {
      statics("Character", name, new Class<?>[] {int.class}, codePoints);
    }
    for (String name : new String[] {"isHighSurrogate", "isLowSurrogate", "isSurrogate",
        "reverseBytes", "valueOf", "hashCode", "toString"}) {
      statics("Character", name, new Class<?>[] {char.class}, chars);
    }
    List<Object[]> digits = new ArrayList<>();
    List<Object[]> forDigits = new ArrayList<>();
    for (int radix = 0; radix <= 37; radix++) {
      for (Object[] c : chars) {
        digits.add(new Object[] {c[0], radix});
      }
      for (int d = -2; d <= 37; d++) {
        forDigits.add(new Object[] {d, radix});
      }
    }
    statics("Character", "digit", new Class<?>[] {char.class, int.class}, digits);
    statics("Character", "forDigit", new Class<?>[] {int.class, int.class}, forDigits);
    List<Object[]> pairs = new ArrayList<>();
    char[] units = {'a', '\ud800', '\udbff', '\udc00', '\udfff', '\ud83d', '\ude00'};
    for (char a : units) {
      for (char b : units) {
        pairs.add(new Object[] {a, b});
      }
    }
    statics("Character", "isSurrogatePair", new Class<?>[] {char.class, char.class}, pairs);
    String text = "a\ud83d\ude00b\udc00\ud800c\ud800";
    List<Object[]> at = new ArrayList<>();
    List<Object[]> offsets = new ArrayList<>();
    for (int i = -1; i <= text.length() + 1; i++) {
      at.add(new Object[] {text, i});
      for (int n = -4; n <= 4; n++) {
        offsets.add(new Object[] {text, i, n});
      }
    }
    statics("Character", "codePointAt", new Class<?>[] {CharSequence.class, int.class}, at);
    statics("Character", "codePointBefore", new Class<?>[] {CharSequence.class, int.class}, at);
    statics("Character", "offsetByCodePoints",
        new Class<?>[] {CharSequence.class, int.class, int.class}, offsets);
    List<Object[]> counts = new ArrayList<>();
    for (int i = -1; i <= text.length(); i++) {
      for (int j = i - 1; j <= text.length() + 1; j++) {
        counts.add(new Object[] {text, i, j});
      }
    }
    statics("Character", "codePointCount", new Class<?>[] {CharSequence.class, int.class,
        int.class}, counts);
  }

  static void math() throws Exception {
    double[] values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
        -0.49999999999999994, 1e300, -1e300, 4503599627370496.0, 4503599627370497.0,
        9007199254740993.0, Double.MIN_VALUE, -Double.MIN_VALUE, Double.MAX_VALUE,
        Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN, 3.7, -3.7, 1e19, -1e19,
        9.223372036854776E18, 2147483647.5, -2147483648.5};
    List<Object[]> doubles = new ArrayList<>();
    List<Object[]> floats = new ArrayList<>();
    for (double d : values) {
      doubles.add(new Object[] {d});
      floats.add(new Object[] {(float) d});
    }
    for (int i = 0; i < 200; i++) {
      double d = (random.nextDouble() - 0.5) * Math.pow(2, random.nextInt(80) - 20);
      doubles.add(new Object[] {d});
      floats.add(new Object[] {(float) d});
    }
    for (String name : new String[] {"floor", "ceil", "rint", "round", "abs", "signum",
        "toRadians", "toDegrees"}) {
      statics("Math", name, new Class<?>[] {double.class}, doubles);
    }
    for (String name : new String[] {"round", "abs", "signum"}) {
      statics("Math", name, new Class<?>[] {float.class}, floats);
    }
    List<Object[]> pairs = new ArrayList<>();
    List<Object[]> floatPairs = new ArrayList<>();
    for (double a : values) {
      for (double b : values) {
        pairs.add(new Object[] {a, b});
        floatPairs.add(new Object[] {(float) a, (float) b});
      }
    }
    for (String name : new String[] {"max", "min", "copySign"}) {
      statics("Math", name, new Class<?>[] {double.class, double.class}, pairs);
      statics("Math", name, new Class<?>[] {float.class, float.class}, floatPairs);
    }
  }

  /** Our StringBuilder and StringBuffer against the platform's, through the same edit scripts. */
  static void builders() throws Exception {
    for (String cls : new String[] {"StringBuilder", "StringBuffer"}) {
      for (int script = 0; script < 400; script++) {
        long seed = 7919L * script;
        String mine = runScript(ours(cls), new Random(seed));
        String platform = runScript(theirs(cls), new Random(seed));
        compare(cls + " script " + script, mine, platform);
      }
    }
  }

  static final String[] PIECES = {"", "a", "hello", "\ud83d\ude00", "\ud800", "\udc00", "xyz",
      "ÄÖü", null};

  /** A random sequence of edits on a fresh builder; the trace of every step's outcome. */
  static String runScript(Class<?> cls, Random r) throws Exception {
    Constructor<?> ctor = r.nextBoolean() ? cls.getConstructor() : cls.getConstructor(String.class);
    Object sb = ctor.getParameterCount() == 0 ? ctor.newInstance() : ctor.newInstance("seed");
    StringBuilder trace = new StringBuilder();
    for (int step = 0; step < 25; step++) {
      int len = (Integer) cls.getMethod("length").invoke(sb);
      int i = r.nextInt(len + 4) - 2;
      int j = r.nextInt(len + 4) - 2;
      String piece = PIECES[r.nextInt(PIECES.length)];
      Method m;
      Object[] args;
      switch (r.nextInt(23)) {
        case 22: m = cls.getMethod("charAt", int.class); args = new Object[] {i}; break;
        case 0: m = cls.getMethod("append", String.class); args = new Object[] {piece}; break;
        case 1: m = cls.getMethod("append", int.class); args = new Object[] {r.nextInt()}; break;
        case 2: m = cls.getMethod("append", long.class); args = new Object[] {r.nextLong()}; break;
        case 3: m = cls.getMethod("append", char.class); args = new Object[] {(char) r.nextInt(0x10000)}; break;
        case 4: m = cls.getMethod("append", boolean.class); args = new Object[] {r.nextBoolean()}; break;
        case 5: m = cls.getMethod("append", Object.class); args = new Object[] {piece}; break;
        case 6: m = cls.getMethod("append", CharSequence.class, int.class, int.class);
          args = new Object[] {piece, i, j}; break;
        case 7: m = cls.getMethod("insert", int.class, String.class); args = new Object[] {i, piece}; break;
        case 8: m = cls.getMethod("insert", int.class, int.class); args = new Object[] {i, r.nextInt()}; break;
        case 9: m = cls.getMethod("insert", int.class, char.class); args = new Object[] {i, 'q'}; break;
        case 10: m = cls.getMethod("delete", int.class, int.class); args = new Object[] {i, j}; break;
        case 11: m = cls.getMethod("deleteCharAt", int.class); args = new Object[] {i}; break;
        case 12: m = cls.getMethod("replace", int.class, int.class, String.class);
          args = new Object[] {i, j, piece == null ? "N" : piece}; break;
        case 13: m = cls.getMethod("reverse"); args = new Object[0]; break;
        case 14: m = cls.getMethod("setLength", int.class); args = new Object[] {i}; break;
        case 15: m = cls.getMethod("substring", int.class, int.class); args = new Object[] {i, j}; break;
        case 16: m = cls.getMethod("indexOf", String.class, int.class);
          args = new Object[] {piece == null ? "a" : piece, i}; break;
        case 17: m = cls.getMethod("lastIndexOf", String.class, int.class);
          args = new Object[] {piece == null ? "l" : piece, i}; break;
        case 18: m = cls.getMethod("appendCodePoint", int.class);
          args = new Object[] {r.nextInt(0x110010)}; break;
        case 19: m = cls.getMethod("codePointAt", int.class); args = new Object[] {i}; break;
        case 20: m = cls.getMethod("setCharAt", int.class, char.class); args = new Object[] {i, '#'}; break;
        default: m = cls.getMethod("ensureCapacity", int.class); args = new Object[] {i * 10}; break;
      }
      String result = outcome(m, sb, args);
      trace.append(m.getName()).append(java.util.Arrays.toString(args)).append(' ')
          .append(result.startsWith("=") && m.getReturnType() == cls ? "=this" : result)
          .append(" -> ").append(sb).append(" cap=").append(cls.getMethod("capacity").invoke(sb))
          .append('\n');
    }
    return trace.toString();
  }

  /** Builds the same throwables on one side and prints them; the text, class names unified. */
  static String throwables(Class<?> t) throws Exception {
    Constructor<?> withCause = t.getConstructor(String.class, t);
    Constructor<?> withMessage = t.getConstructor(String.class);
    Constructor<?> fromCause = t.getConstructor(t);
    Method setStackTrace = t.getMethod("setStackTrace", StackTraceElement[].class);
    Method addSuppressed = t.getMethod("addSuppressed", t);
    Method initCause = t.getMethod("initCause", t);
    Method getSuppressed = t.getMethod("getSuppressed");
    Method print = t.getMethod("printStackTrace", java.io.PrintStream.class);
    StackTraceElement main = new StackTraceElement("app.Main", "main", "Main.java", 10);
    StackTraceElement run = new StackTraceElement("app.Main", "run", "Main.java", 20);
    StackTraceElement step = new StackTraceElement("app.Step", "go", null, -1);
    StackTraceElement nat = new StackTraceElement("app.Native", "call", null, -2);
    StackTraceElement deep = new StackTraceElement("app.Deep", "dig", "Deep.java", -1);
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    java.io.PrintStream out = new java.io.PrintStream(bytes, true, "UTF-8");
    // A chain of three sharing frames with each other; one with no frames at all.
    Object bottom = withMessage.newInstance("bottom");
    setStackTrace.invoke(bottom, (Object) new StackTraceElement[] {deep, nat, step, run, main});
    Object middle = withCause.newInstance("middle", bottom);
    setStackTrace.invoke(middle, (Object) new StackTraceElement[] {nat, step, run, main});
    Object top = withCause.newInstance(null, middle);
    setStackTrace.invoke(top, (Object) new StackTraceElement[] {step, run, main});
    Object bare = fromCause.newInstance(top);
    setStackTrace.invoke(bare, (Object) new StackTraceElement[0]);
    print.invoke(bare, out);
    // Suppressed exceptions, one with a cause and one suppressing another.
    Object primary = withMessage.newInstance("primary");
    setStackTrace.invoke(primary, (Object) new StackTraceElement[] {run, main});
    Object firstCause = withMessage.newInstance("first's cause");
    setStackTrace.invoke(firstCause, (Object) new StackTraceElement[] {deep, nat, run, main});
    Object first = withCause.newInstance("first", firstCause);
    setStackTrace.invoke(first, (Object) new StackTraceElement[] {nat, run, main});
    Object second = withMessage.newInstance("second");
    setStackTrace.invoke(second, (Object) new StackTraceElement[] {deep, main});
    Object inner = withMessage.newInstance("");
    setStackTrace.invoke(inner, (Object) new StackTraceElement[] {main});
    addSuppressed.invoke(second, inner);
    addSuppressed.invoke(primary, first);
    addSuppressed.invoke(primary, second);
    out.println(((Object[]) getSuppressed.invoke(primary)).length);
    print.invoke(primary, out);
    // A cycle of causes.
    Object a = withMessage.newInstance("a");
    Object b = withMessage.newInstance("b");
    initCause.invoke(a, b);
    initCause.invoke(b, a);
    setStackTrace.invoke(b, (Object) new StackTraceElement[] {step, main});
    setStackTrace.invoke(a, (Object) new StackTraceElement[] {main});
    print.invoke(a, out);
    Object selfSuppressing = withMessage.newInstance("loop");
    Object other = withMessage.newInstance("other");
    addSuppressed.invoke(selfSuppressing, other);
    addSuppressed.invoke(other, selfSuppressing);
    setStackTrace.invoke(selfSuppressing, (Object) new StackTraceElement[0]);
    setStackTrace.invoke(other, (Object) new StackTraceElement[] {run});
    print.invoke(selfSuppressing, out);
    // More throwables in one print than its first table of those seen holds.
    Object many = withMessage.newInstance("many");
    setStackTrace.invoke(many, (Object) new StackTraceElement[] {run, main});
    for (int i = 0; i < 12; i++) {
      Object cause = withMessage.newInstance("its cause");
      setStackTrace.invoke(cause, (Object) new StackTraceElement[] {deep, step, run, main});
      Object s = withCause.newInstance("suppressed " + i, cause);
      setStackTrace.invoke(s, (Object) new StackTraceElement[] {step, run, main});
      addSuppressed.invoke(many, s);
    }
    print.invoke(many, out);
    out.println(bare + " | " + withMessage.newInstance((Object) null) + " | " + middle);
    return bytes.toString("UTF-8").replace("qvmcheck.", "java.lang.");
  }


  /** Significant digits of a Double/Float.toString text (exponent and leading zeros aside). */
  static String significand(String text) {
    String m = text.replace("-", "");
    int e = m.indexOf('E');
    if (e >= 0) {
      m = m.substring(0, e);
    }
    m = m.replace(".", "");
    int start = 0;
    while (start < m.length() - 1 && m.charAt(start) == '0') {
      start++;
    }
    int end = m.length();
    while (end > start + 1 && m.charAt(end - 1) == '0') {
      end--;
    }
    return m.substring(start, end);
  }

  /**
   * The independent check of a printed value where the platform prints otherwise: the text
   * parses back to the value (the platform's parser), no decimal with fewer significant digits
   * does (two count as the fewest when one would do), and at its length none nearer does (an
   * even last digit wins a tie). Exact values come from BigDecimal.
   */
  static boolean shortestAndNearest(String ours, java.math.BigDecimal exact,
      Function<String, Object> parse, Object value) {
    if (!parse.apply(ours).equals(value)) {
      return false;
    }
    int n = significand(ours).length();
    java.math.BigDecimal mine = new java.math.BigDecimal(ours.replace("E", "e")).abs();
    if (n > 2) {
      for (java.math.RoundingMode mode : new java.math.RoundingMode[] {
          java.math.RoundingMode.FLOOR, java.math.RoundingMode.CEILING}) {
        java.math.BigDecimal shorter = exact.round(new java.math.MathContext(n - 1, mode));
        if (parse.apply(shorter.toString()).equals(value)) {
          return false;
        }
      }
    }
    int length = Math.max(n, 2);
    java.math.BigDecimal distance = mine.subtract(exact).abs();
    for (java.math.RoundingMode mode : new java.math.RoundingMode[] {
        java.math.RoundingMode.FLOOR, java.math.RoundingMode.CEILING}) {
      java.math.BigDecimal other = exact.round(new java.math.MathContext(length, mode));
      if (other.compareTo(mine) == 0 || !parse.apply(other.toString()).equals(value)) {
        continue;
      }
      int c = other.subtract(exact).abs().compareTo(distance);
      if (c < 0) {
        return false;
      }
      if (c == 0) {
        java.math.BigInteger lastDigit = other.unscaledValue().abs()
            .mod(java.math.BigInteger.TEN);
        if (lastDigit.intValue() % 2 == 0) {
          return false;
        }
      }
    }
    return true;
  }

  static final java.math.BigDecimal TWO_TO_63 = new java.math.BigDecimal(
      java.math.BigInteger.ONE.shiftLeft(63));

  static int longerOnThePlatform;
  static int notNearestOnThePlatform;

  /** Compares our text of one value with the platform's, or checks ours independently. */
  static void printed(String what, String mine, String platform, java.math.BigDecimal exact,
      Function<String, Object> parse, Object value) {
    checks++;
    if (mine.equals(platform)) {
      return;
    }
    // Whole numbers below 2^63 print the platform's digits exactly, even where it prints more
    // than needed (its text of them is the one programs see).
    if (exact != null && exact.compareTo(TWO_TO_63) < 0
        && exact.stripTrailingZeros().scale() <= 0) {
      failures.add(what + " (a whole number): ours " + mine + ", platform " + platform);
      return;
    }
    boolean sameNotation = mine.contains("E") == platform.contains("E");
    if (sameNotation && exact != null && shortestAndNearest(mine, exact, parse, value)) {
      if (significand(platform).length() > significand(mine).length()) {
        longerOnThePlatform++;
      } else {
        // As many printed digits, but the platform's are not the nearest that round-trip (or,
        // with one significant digit enough, it printed that one instead of the nearest two).
        notNearestOnThePlatform++;
      }
      return;
    }
    failures.add(what + ": ours " + mine + ", platform " + platform);
  }

  /**
   * The float and double conversions under test: our FloatingDecimal's run here, or qrun's
   * (the whole library compiled and run by the runtime, see QrunNumbers). Parse outcomes are
   * in outcome()'s form.
   */
  interface NumberTexts {
    String toDouble(double d) throws Exception;

    String toFloat(float f) throws Exception;

    String hexDouble(double d) throws Exception;

    String hexFloat(float f) throws Exception;

    String parseDouble(String text) throws Exception;

    String parseFloat(String text) throws Exception;
  }

  /** Our FloatingDecimal, renamed and loaded beside the platform's classes. */
  static NumberTexts ourNumberTexts() throws Exception {
    Class<?> fd = ours("FloatingDecimal");
    Method toDouble = method(fd, "toJavaFormat", double.class);
    Method toFloat = method(fd, "toJavaFormat", float.class);
    Method hexDouble = method(fd, "toHexString", double.class);
    Method hexFloat = method(fd, "toHexString", float.class);
    Method parseDouble = method(fd, "parseDouble", String.class);
    Method parseFloat = method(fd, "parseFloat", String.class);
    return new NumberTexts() {
      public String toDouble(double d) throws Exception {
        return (String) toDouble.invoke(null, d);
      }

      public String toFloat(float f) throws Exception {
        return (String) toFloat.invoke(null, f);
      }

      public String hexDouble(double d) throws Exception {
        return (String) hexDouble.invoke(null, d);
      }

      public String hexFloat(float f) throws Exception {
        return (String) hexFloat.invoke(null, f);
      }

      public String parseDouble(String text) {
        return outcome(parseDouble, null, new Object[] {text});
      }

      public String parseFloat(String text) {
        return outcome(parseFloat, null, new Object[] {text});
      }
    };
  }

  /** Hexadecimal UTF-16 units, four digits each: texts of any characters on one line. */
  static String hexUnits(String text) {
    StringBuilder b = new StringBuilder(text.length() * 4);
    for (int i = 0; i < text.length(); i++) {
      String h = Integer.toHexString(text.charAt(i) | 0x10000);
      b.append(h, 1, 5);
    }
    return b.toString();
  }

  static String fromHexUnits(String hex) {
    StringBuilder b = new StringBuilder(hex.length() / 4);
    for (int i = 0; i + 4 <= hex.length(); i += 4) {
      b.append((char) Integer.parseInt(hex.substring(i, i + 4), 16));
    }
    return b.toString();
  }

  /**
   * The conversions as qrun runs them: the corpus program NumberText answers one query line
   * (an operation and its argument in hexadecimal) with one line, in a qrun process fed
   * through a pipe.
   */
  static final class QrunNumbers implements NumberTexts {
    final Process process;
    final java.io.BufferedWriter to;
    final java.io.BufferedReader from;
    int queries;

    QrunNumbers(String qrun, String classes) throws Exception {
      // A bounded heap: without a limit the runtime's heap grows far before it collects
      // (a million queries reached 20 GB).
      process = new ProcessBuilder(qrun, "-Xmx128m", "-cp", classes, "NumberText")
          .redirectError(ProcessBuilder.Redirect.INHERIT).start();
      to = new java.io.BufferedWriter(new java.io.OutputStreamWriter(process.getOutputStream(),
          java.nio.charset.StandardCharsets.US_ASCII));
      from = new java.io.BufferedReader(new java.io.InputStreamReader(process.getInputStream(),
          java.nio.charset.StandardCharsets.US_ASCII));
    }

    String ask(String operation, String argument) throws Exception {
      to.write(operation + " " + argument + "\n");
      to.flush();
      String answer = from.readLine();
      if (answer == null) {
        throw new IllegalStateException("qrun ended after " + queries + " queries (exit "
            + process.waitFor() + ")");
      }
      queries++;
      return fromHexUnits(answer);
    }

    public String toDouble(double d) throws Exception {
      return ask("d", Long.toHexString(Double.doubleToRawLongBits(d)));
    }

    public String toFloat(float f) throws Exception {
      return ask("f", Integer.toHexString(Float.floatToRawIntBits(f)));
    }

    public String hexDouble(double d) throws Exception {
      return ask("hd", Long.toHexString(Double.doubleToRawLongBits(d)));
    }

    public String hexFloat(float f) throws Exception {
      return ask("hf", Integer.toHexString(Float.floatToRawIntBits(f)));
    }

    public String parseDouble(String text) throws Exception {
      return ask("pd", hexUnits(text));
    }

    public String parseFloat(String text) throws Exception {
      return ask("pf", hexUnits(text));
    }

    int close() throws Exception {
      to.close();
      return process.waitFor();
    }
  }

  static void floats(int seeded, NumberTexts ours) throws Exception {
    Function<String, Object> platformDouble = t -> Double.parseDouble(t);
    Function<String, Object> platformFloat = t -> Float.parseFloat(t);
    List<Double> doubles = new ArrayList<>();
    List<Float> floats = new ArrayList<>();
    double[] fixedDoubles = {0.0, -0.0, Double.MIN_VALUE, -Double.MIN_VALUE, Double.MIN_NORMAL,
        Double.MAX_VALUE, Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, 1.0,
        0.1, 0.001, 1e7, 9999999.999999998, 1e-3, 2e23, 1e23, 5e-324, 4.35e-322, 1.0E22,
        Math.nextDown(1e-3), Math.nextUp(1e7), Math.nextDown(1e7), 123456.789, 2.0 / 3,
        Math.PI, Math.E, Double.longBitsToDouble(0x000fffffffffffffL)};
    for (double d : fixedDoubles) {
      doubles.add(d);
    }
    float[] fixedFloats = {0.0f, -0.0f, Float.MIN_VALUE, Float.MIN_NORMAL, Float.MAX_VALUE,
        Float.NaN, Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY, 1.0f, 0.1f, 1e-3f, 1e7f,
        Math.nextDown(1e7f), 1.0E10f, 3.4028235E38f, 1.17549435E-38f, 2.0f / 3, 16777216f,
        Float.intBitsToFloat(0x007fffff)};
    for (float f : fixedFloats) {
      floats.add(f);
    }
    for (int k = -326; k <= 310; k++) {
      double p = Double.parseDouble("1e" + k);
      doubles.add(p);
      doubles.add(Math.nextUp(p));
      doubles.add(Math.nextDown(p));
      if (k >= -46 && k <= 39) {
        float q = Float.parseFloat("1e" + k);
        floats.add(q);
        floats.add(Math.nextUp(q));
        floats.add(Math.nextDown(q));
      }
    }
    for (int i = 0; i < 2000; i++) {
      doubles.add(Double.longBitsToDouble(random.nextLong() & 0x800fffffffffffffL));
      floats.add(Float.intBitsToFloat(random.nextInt() & 0x807fffff));
      doubles.add(Double.longBitsToDouble((long) i << 52));
      if (i < 256) {
        floats.add(Float.intBitsToFloat(i << 23));
      }
    }
    for (int i = 0; i < seeded; i++) {
      doubles.add(Double.longBitsToDouble(random.nextLong()));
      floats.add(Float.intBitsToFloat(random.nextInt()));
    }
    // Whole numbers of every size up to 2^63 and a little beyond.
    for (int i = 0; i < seeded / 10; i++) {
      long whole = random.nextLong() >>> random.nextInt(64);
      doubles.add((double) whole);
      floats.add((float) whole);
      doubles.add((double) -whole * 2);
      floats.add((float) -whole * 2);
    }
    List<String> texts = new ArrayList<>();
    for (double d : doubles) {
      String mine = ours.toDouble(d);
      String platform = Double.toString(d);
      boolean finite = !Double.isNaN(d) && !Double.isInfinite(d);
      printed("Double.toString(" + Long.toHexString(Double.doubleToRawLongBits(d)) + ")", mine,
          platform, finite ? new java.math.BigDecimal(d).abs() : null, platformDouble, d);
      texts.add(mine);
    }
    for (double d : doubles) {
      compare("Double.toHexString(" + Long.toHexString(Double.doubleToRawLongBits(d)) + ")",
          ours.hexDouble(d), Double.toHexString(d));
    }
    for (float f : floats) {
      compare("Float.toHexString(" + Integer.toHexString(Float.floatToRawIntBits(f)) + ")",
          ours.hexFloat(f), Float.toHexString(f));
    }
    List<String> floatTexts = new ArrayList<>();
    for (float f : floats) {
      String mine = ours.toFloat(f);
      String platform = Float.toString(f);
      boolean finite = !Float.isNaN(f) && !Float.isInfinite(f);
      printed("Float.toString(" + Integer.toHexString(Float.floatToRawIntBits(f)) + ")", mine,
          platform, finite ? new java.math.BigDecimal(f).abs() : null, platformFloat, f);
      floatTexts.add(mine);
    }
    // Parsing: every printed text, the platform's hexadecimal forms, the exact halfway points
    // between neighbours and their one-digit-off forms far down a long mantissa, and odd texts.
    List<String> inputs = new ArrayList<>(texts);
    List<String> floatInputs = new ArrayList<>(floatTexts);
    for (int i = 0; i < 3000; i++) {
      double d = doubles.get(i);
      if (Double.isNaN(d) || Double.isInfinite(d) || Double.isInfinite(Math.nextUp(d))) {
        continue;
      }
      inputs.add(Double.toHexString(d));
      java.math.BigDecimal a = new java.math.BigDecimal(d);
      java.math.BigDecimal b = new java.math.BigDecimal(Math.nextUp(d));
      java.math.BigDecimal half = a.add(b).divide(java.math.BigDecimal.valueOf(2));
      java.math.BigDecimal tiny = java.math.BigDecimal.ONE.movePointLeft(half.scale() + 30);
      inputs.add(half.toString());
      inputs.add(half.toPlainString());
      inputs.add(half.add(tiny).toString());
      inputs.add(half.subtract(tiny).toString());
    }
    for (int i = 0; i < 3000 && i < floats.size(); i++) {
      float f = floats.get(i);
      if (Float.isNaN(f) || Float.isInfinite(f) || Float.isInfinite(Math.nextUp(f))) {
        continue;
      }
      floatInputs.add(Float.toHexString(f));
      java.math.BigDecimal a = new java.math.BigDecimal(f);
      java.math.BigDecimal b = new java.math.BigDecimal(Math.nextUp(f));
      java.math.BigDecimal half = a.add(b).divide(java.math.BigDecimal.valueOf(2));
      java.math.BigDecimal tiny = java.math.BigDecimal.ONE.movePointLeft(half.scale() + 20);
      floatInputs.add(half.toString());
      floatInputs.add(half.add(tiny).toString());
      floatInputs.add(half.subtract(tiny).toString());
      // The float halfway point as a double would round twice; parseFloat must not.
      floatInputs.add(half.add(tiny).toPlainString() + "f");
    }
    String[] odd = {"", " ", "+", "-", ".", "e1", "1e", "1e+", "1.e5", ".5", "5.", "+.5e-3",
        "NaN", "-NaN", "+Infinity", "-Infinity", "Infinity", "infinity", "nan", "NaNf",
        "Infinityd", " 1.5 ", "\t2\n", "1.5f", "1.5F", "1.5d", "1.5D", "1.5fd", "1_0", "0x",
        "0x1", "0x1p", "0x1p1", "0X1.8P1", "0x.8p1", "0xp1", "0x1.fffffffffffffp1023",
        "0x1.fffffffffffff8p1023", "0x1.fffffffffffff7ffffffp1023", "0x1p-1074", "0x1p-1075",
        "0x1.0000000000001p-1075", "0x1p-1076", "-0x1p3f", "0x1p99999999999", "0x1p-99999999999",
        "1e99999999999", "1e-99999999999", "0e99999999999", "-0.0", "+0", "00000.000001e-3",
        "1e310", "1e-330", "2.4703282292062327e-324", "2.4703282292062328e-324",
        "4.9406564584124654e-324", "1.7976931348623157e308", "1.7976931348623158e308",
        "1.7976931348623159e308", "3.4028235e38", "3.4028236e38", "1.4e-45", "7.0e-46",
        "7.006492321624085e-46", "7.006492321624086e-46", "9007199254740993",
        "9007199254740993.0000000000000000000000000000001", "123456789012345678901234567890",
        "0.1e", "1.2.3", "--1", "1e--1", "1e1.5", "0x1.8p1.5", "0x1g", "١", "1\u0000"};
    for (String t : odd) {
      inputs.add(t);
      floatInputs.add(t);
    }
    StringBuilder many = new StringBuilder("0.");
    for (int i = 0; i < 2000; i++) {
      many.append((char) ('0' + random.nextInt(10)));
    }
    inputs.add(many.toString());
    floatInputs.add(many.toString());
    inputs.add(many + "e-300");
    inputs.add("1" + many.substring(2) + "e-2000");
    Method platformParseDouble = Double.class.getMethod("parseDouble", String.class);
    Method platformParseFloat = Float.class.getMethod("parseFloat", String.class);
    for (String t : inputs) {
      compare("Double.parseDouble(\"" + t + "\")", ours.parseDouble(t),
          outcome(platformParseDouble, null, new Object[] {t}));
    }
    for (String t : floatInputs) {
      compare("Float.parseFloat(\"" + t + "\")", ours.parseFloat(t),
          outcome(platformParseFloat, null, new Object[] {t}));
    }
    System.out.println("floats and doubles, checked independently where the platform differs: "
        + longerOnThePlatform + " where it prints more digits than needed, "
        + notNearestOnThePlatform + " where its digits of the same length are not the nearest");
  }


  /** Our java.util class of a simple name and the platform's. */
  static Class<?> theirsUtil(String simple) throws ClassNotFoundException {
    return Class.forName("java.util." + simple);
  }

  /** A new instance of a collection class on one side, filled with elements. */
  static Object filled(Class<?> c, List<Object> elements) throws Exception {
    Object o = c.getConstructor().newInstance();
    Method add = c.getMethod("add", Object.class);
    for (Object e : elements) {
      add.invoke(o, e);
    }
    return o;
  }

  /** One step of a script: a method name, its parameter types and argument values. */
  static final class Step {
    final String name;
    final Class<?>[] types;
    final Object[] args;

    Step(String name, Class<?>[] types, Object... args) {
      this.name = name;
      this.types = types;
      this.args = args;
    }
  }

  static final Class<?>[] NONE = {};
  static final Class<?>[] OBJ = {Object.class};
  static final Class<?>[] OBJ2 = {Object.class, Object.class};
  static final Class<?>[] INT = {int.class};
  static final Class<?>[] INT_OBJ = {int.class, Object.class};
  static final Class<?>[] INT2 = {int.class, int.class};

  /** Marks an argument that becomes a collection of that side holding the given elements. */
  static final class CollectionArg {
    final List<Object> elements;

    CollectionArg(List<Object> elements) {
      this.elements = elements;
    }
  }

  static Object key() {
    int pick = random.nextInt(10);
    if (pick == 0) {
      return null;
    }
    if (pick == 1) {
      // Strings whose hash codes collide.
      return new String[] {"Aa", "BB", "AaAa", "BBBB", "AaBB", "BBAa"}[random.nextInt(6)];
    }
    if (pick == 2) {
      return random.nextInt(1 << 20) << 12;
    }
    return random.nextInt(80) - 10;
  }

  /**
   * Runs one random script on a fresh instance of each side: every step's outcome and the
   * instance's text after it must agree. The same seeded choices drive both sides.
   */
  static void script(String cls, List<Step> steps) throws Exception {
    script(cls, steps, new Class<?>[0]);
  }

  static void script(String cls, List<Step> steps, Class<?>[] ctorTypes, Object... ctorArgs)
      throws Exception {
    Object mine = ours(cls).getConstructor(ctorTypes).newInstance(ctorArgs);
    Object platform = theirsUtil(cls).getConstructor(ctorTypes).newInstance(ctorArgs);
    Method toString = Object.class.getMethod("toString");
    Method hashCode = Object.class.getMethod("hashCode");
    int n = 0;
    for (Step step : steps) {
      Object[] myArgs = step.args.clone();
      Object[] platformArgs = step.args.clone();
      Class<?>[] myTypes = step.types.clone();
      Class<?>[] platformTypes = step.types.clone();
      for (int i = 0; i < myArgs.length; i++) {
        if (myArgs[i] instanceof CollectionArg) {
          List<Object> elements = ((CollectionArg) myArgs[i]).elements;
          myArgs[i] = filled(ours("ArrayList"), elements);
          platformArgs[i] = filled(ArrayList.class, elements);
          myTypes[i] = ours("Collection");
          platformTypes[i] = java.util.Collection.class;
        }
      }
      Method m = mine.getClass().getMethod(step.name, myTypes);
      Method p = platform.getClass().getMethod(step.name, platformTypes);
      m.setAccessible(true);
      p.setAccessible(true);
      String what = cls + "." + step.name + java.util.Arrays.toString(step.args) + " (step " + (n++) + ")";
      // java 17's Properties is no longer a Hashtable inside and iterates in another order;
      // ours keeps the Hashtable order of the Java 8 API, so its texts compare sorted.
      boolean sorted = cls.equals("Properties");
      compare(what, ordered(outcome(m, mine, myArgs), sorted),
          ordered(outcome(p, platform, platformArgs), sorted));
      compare(what + " then", ordered(outcome(toString, mine, new Object[0]), sorted),
          ordered(outcome(toString, platform, new Object[0]), sorted));
    }
    compare(cls + " hashCode", outcome(hashCode, mine, new Object[0]),
        outcome(hashCode, platform, new Object[0]));
  }

  /** A collection's or map's text with its elements sorted, when sorted is set. */
  static String ordered(String text, boolean sorted) {
    if (!sorted || text.length() < 3 || !(text.startsWith("={") || text.startsWith("=["))) {
      return text;
    }
    List<String> items = new ArrayList<>(java.util.Arrays.asList(
        text.substring(2, text.length() - 1).split(", ")));
    java.util.Collections.sort(items);
    return text.substring(0, 2) + String.join(", ", items) + text.charAt(text.length() - 1);
  }

  static String sortedLines(String text) {
    List<String> lines = new ArrayList<>(java.util.Arrays.asList(text.split("\n")));
    java.util.Collections.sort(lines);
    return String.join("\n", lines);
  }

  static List<Object> someKeys(int n) {
    List<Object> list = new ArrayList<>();
    for (int i = 0; i < n; i++) {
      list.add(key());
    }
    return list;
  }

  static List<Step> listScript(boolean deque, boolean vector, int length) {
    List<Step> steps = new ArrayList<>();
    for (int i = 0; i < length; i++) {
      int index = random.nextInt(14) - 2;
      int op = random.nextInt(deque ? 22 : vector ? 20 : 16);
      // Deques draw from the last six operations, vectors from the four before them.
      switch (deque && op >= 16 ? op + 4 : op) {
        case 0: case 1: case 2: steps.add(new Step("add", OBJ, key())); break;
        case 3: steps.add(new Step("add", INT_OBJ, index, key())); break;
        case 4: steps.add(new Step("get", INT, index)); break;
        case 5: steps.add(new Step("set", INT_OBJ, index, key())); break;
        case 6: steps.add(new Step("remove", INT, index)); break;
        case 7: steps.add(new Step("remove", OBJ, key())); break;
        case 8: steps.add(new Step("indexOf", OBJ, key())); break;
        case 9: steps.add(new Step("lastIndexOf", OBJ, key())); break;
        case 10: steps.add(new Step("contains", OBJ, key())); break;
        case 11: steps.add(new Step("addAll", new Class<?>[] {Collection.class},
            new CollectionArg(someKeys(random.nextInt(5))))); break;
        case 12: steps.add(new Step("addAll", new Class<?>[] {int.class, Collection.class},
            index, new CollectionArg(someKeys(random.nextInt(5))))); break;
        case 13: steps.add(new Step("removeAll", new Class<?>[] {Collection.class},
            new CollectionArg(someKeys(3)))); break;
        case 14: steps.add(new Step(random.nextInt(8) == 0 ? "clear" : "size", NONE)); break;
        case 15: steps.add(new Step("retainAll", new Class<?>[] {Collection.class},
            new CollectionArg(someKeys(30)))); break;
        case 16: steps.add(new Step("elementAt", INT, index)); break;
        case 17: steps.add(new Step("removeElementAt", INT, index)); break;
        case 18: steps.add(new Step("insertElementAt", new Class<?>[] {Object.class, int.class},
            key(), index)); break;
        case 19: steps.add(new Step(random.nextBoolean() ? "firstElement" : "lastElement",
            NONE)); break;
        case 20: steps.add(new Step(new String[] {"addFirst", "addLast", "push", "offer",
            "offerFirst"}[random.nextInt(5)], OBJ, key())); break;
        default: steps.add(new Step(new String[] {"removeFirst", "removeLast", "pop", "poll",
            "pollLast", "peekFirst", "peekLast", "getFirst", "getLast", "element"}[
            random.nextInt(10)], NONE)); break;
      }
    }
    return steps;
  }

  static List<Step> mapScript(boolean hashtable, int length) {
    List<Step> steps = new ArrayList<>();
    for (int i = 0; i < length; i++) {
      switch (random.nextInt(12)) {
        case 0: case 1: case 2: case 3:
          steps.add(new Step("put", OBJ2, key(), hashtable && random.nextInt(20) == 0 ? null
              : key()));
          break;
        case 4: steps.add(new Step("get", OBJ, key())); break;
        case 5: steps.add(new Step("remove", OBJ, key())); break;
        case 6: steps.add(new Step("containsKey", OBJ, key())); break;
        case 7: steps.add(new Step("containsValue", OBJ, key())); break;
        case 8: steps.add(new Step("putIfAbsent", OBJ2, key(), key())); break;
        case 9: steps.add(new Step("getOrDefault", OBJ2, key(), "none")); break;
        case 10: steps.add(new Step(new String[] {"keySet", "values", "entrySet", "size",
            "isEmpty", "clone"}[random.nextInt(6)], NONE)); break;
        case 11:
          if (random.nextInt(3) > 0) {
            steps.add(computeStep(key()));
            break;
          }
          // fall through
        default: steps.add(new Step(random.nextInt(10) == 0 ? "clear" : "size", NONE)); break;
      }
    }
    return steps;
  }

  static final Class<?>[] OBJ_FUNCTION = {Object.class, java.util.function.Function.class};
  static final Class<?>[] OBJ_BIFUNCTION = {Object.class, java.util.function.BiFunction.class};
  static final Class<?>[] OBJ2_BIFUNCTION =
      {Object.class, Object.class, java.util.function.BiFunction.class};

  /** A deterministic choice from a value: 0 .. n-1 (null gives 0). */
  static int pick(Object o, int n) {
    return o == null ? 0 : Math.floorMod(o.hashCode() * 31 + 7, n);
  }

  // The functions the compute and merge steps pass, the same on both sides; each answers null
  // for some inputs, which removes the key (or adds none).
  static final java.util.function.Function<Object, Object> ABSENT =
      k -> pick(k, 4) == 1 ? null : "a" + k;
  static final java.util.function.BiFunction<Object, Object, Object> PRESENT =
      (k, v) -> pick(v, 3) == 1 ? null : v + "p";
  static final java.util.function.BiFunction<Object, Object, Object> COMPUTE =
      (k, v) -> pick(v == null ? k : v, 5) == 2 ? null : (v == null ? "c" + k : v + "c");
  static final java.util.function.BiFunction<Object, Object, Object> MERGE =
      (old, v) -> pick(old, 4) == 3 ? null : old + "+" + v;

  /** A step of the compute and merge family on a key. */
  static Step computeStep(Object key) {
    switch (random.nextInt(4)) {
      case 0: return new Step("computeIfAbsent", OBJ_FUNCTION, key, ABSENT);
      case 1: return new Step("computeIfPresent", OBJ_BIFUNCTION, key, PRESENT);
      case 2: return new Step("compute", OBJ_BIFUNCTION, key, COMPUTE);
      default:
        Object value = key();
        return new Step("merge", OBJ2_BIFUNCTION, key, value == null ? "m" : value, MERGE);
    }
  }

  /**
   * Keys whose chains get long: numbers 1 above a multiple of 16 share a bucket until the table
   * outgrows it, and strings of three "Aa" and "BB" blocks share a hash code (bucket 0 of 16
   * and 32 buckets, 32 of 64). Of these at most 7 share a bucket of a 64-bucket table, and
   * fewer than 48 exist, so no chain of a table that size gets long.
   */
  static Object collidingKey() {
    if (random.nextBoolean()) {
      return 1 + (random.nextInt(12) << (4 + random.nextInt(2)));
    }
    StringBuilder sb = new StringBuilder();
    int blocks = 1 + random.nextInt(7);
    for (int i = 0; i < 3; i++) {
      sb.append((blocks >> i & 1) != 0 ? "Aa" : "BB");
    }
    return sb.toString();
  }

  /**
   * Keys that fill tree bins: multiples of 64 share a bucket of a 64-bucket table (and split
   * as the table grows), and the 16 strings of four "Aa" and "BB" blocks share one hash code.
   * Keys of one hash code are all strings, so no tree orders two keys by identity.
   */
  static Object treeKey() {
    if (random.nextInt(3) > 0) {
      return random.nextInt(70) << 6;
    }
    StringBuilder sb = new StringBuilder();
    int blocks = random.nextInt(16);
    for (int i = 0; i < 4; i++) {
      sb.append((blocks >> i & 1) != 0 ? "Aa" : "BB");
    }
    return sb.toString();
  }

  /** Scripts that make, grow, split, shrink and untreeify tree bins. */
  static List<Step> treeScript(int length, boolean set) {
    List<Step> steps = new ArrayList<>();
    for (int i = 0; i < length; i++) {
      Object key = treeKey();
      int pick = random.nextInt(10);
      if (set) {
        steps.add(new Step(pick < 6 ? "add" : pick < 9 ? "remove" : "contains", OBJ, key));
      } else if (pick < 4) {
        steps.add(new Step("put", OBJ2, key, i));
      } else if (pick < 6) {
        steps.add(computeStep(key));
      } else if (pick < 9) {
        steps.add(new Step("remove", OBJ, key));
      } else {
        steps.add(new Step(random.nextBoolean() ? "get" : "containsKey", OBJ, key));
      }
    }
    return steps;
  }

  /**
   * Scripts of put, the compute and merge family and removals over colliding keys: long chains
   * grow small tables, and the family adds keys where put does not.
   */
  static List<Step> collidingScript(int length) {
    List<Step> steps = new ArrayList<>();
    for (int i = 0; i < length; i++) {
      Object key = collidingKey();
      switch (random.nextInt(5)) {
        case 0: case 1: steps.add(new Step("put", OBJ2, key, i)); break;
        case 2: case 3: steps.add(computeStep(key)); break;
        default: steps.add(new Step("remove", OBJ, key)); break;
      }
    }
    return steps;
  }

  static List<Step> setScript(int length) {
    List<Step> steps = new ArrayList<>();
    for (int i = 0; i < length; i++) {
      switch (random.nextInt(6)) {
        case 0: case 1: case 2: steps.add(new Step("add", OBJ, key())); break;
        case 3: steps.add(new Step("remove", OBJ, key())); break;
        case 4: steps.add(new Step("contains", OBJ, key())); break;
        default: steps.add(new Step(random.nextInt(15) == 0 ? "clear" : "size", NONE)); break;
      }
    }
    return steps;
  }

  /** Both sides' collections of the same elements, built through their public API. */
  static void collections() throws Exception {
    for (int round = 0; round < 40; round++) {
      int length = 20 + random.nextInt(round < 30 ? 60 : 600);
      script("ArrayList", listScript(false, false, length));
      script("LinkedList", listScript(true, false, length));
      script("Vector", listScript(false, true, length));
      script("Stack", listScript(false, true, length));
      script("HashMap", mapScript(false, length));
      script("Hashtable", mapScript(true, length));
      script("Properties", mapScript(true, length));
      script("HashSet", setScript(length));
      script("LinkedHashMap", mapScript(false, length));
      script("LinkedHashMap", mapScript(false, length),
          new Class<?>[] {int.class, float.class, boolean.class}, 4, 0.75f, true);
      script("LinkedHashSet", setScript(length));
    }
    for (int round = 0; round < 60; round++) {
      int length = 10 + random.nextInt(45);
      for (String cls : new String[] {"HashMap", "LinkedHashMap", "Hashtable"}) {
        script(cls, collidingScript(length));
      }
      script("LinkedHashMap", collidingScript(length),
          new Class<?>[] {int.class, float.class, boolean.class}, 4, 0.75f, true);
      script("HashMap", collidingScript(length), new Class<?>[] {int.class}, random.nextInt(9));
    }
    for (int round = 0; round < 40; round++) {
      int length = 40 + random.nextInt(round < 30 ? 160 : 600);
      script("HashMap", treeScript(length, false));
      script("LinkedHashMap", treeScript(length, false));
      script("LinkedHashMap", treeScript(length, false),
          new Class<?>[] {int.class, float.class, boolean.class}, 4, 0.75f, true);
      script("HashSet", treeScript(length, true));
    }
    // Maps and sets built from other maps and sets take the platform's capacities, which
    // decide their iteration order.
    for (int size : new int[] {0, 1, 5, 12, 13, 24, 25, 100, 700}) {
      List<Object> keys = new ArrayList<>();
      for (int i = 0; i < size; i++) {
        keys.add(random.nextInt(1 << 20) * 37);
      }
      Object mySet = filled(ours("ArrayList"), keys);
      Object myHashSet = ours("HashSet").getConstructor(ours("Collection")).newInstance(mySet);
      Object theirHashSet = new java.util.HashSet<>(keys);
      compare("new HashSet(" + size + " keys)", myHashSet.toString(), theirHashSet.toString());
      Object myMap = ours("HashMap").getConstructor().newInstance();
      java.util.HashMap<Object, Object> theirMap = new java.util.HashMap<>();
      Method put = myMap.getClass().getMethod("put", Object.class, Object.class);
      for (Object k : keys) {
        put.invoke(myMap, k, "v");
        theirMap.put(k, "v");
      }
      for (String cls : new String[] {"HashMap", "Hashtable"}) {
        Object copy = ours(cls).getConstructor(ours("Map")).newInstance(myMap);
        Object theirs = cls.equals("HashMap") ? new java.util.HashMap<>(theirMap)
            : new java.util.Hashtable<>(theirMap);
        compare("new " + cls + "(" + size + " keys)", copy.toString(), theirs.toString());
      }
    }
  }

  /** Seeded sequences of every Random operation, and Collections.shuffle with them. */
  static void randoms() throws Exception {
    for (long seed : new long[] {0, 1, -1, 42, 20261217L, Long.MIN_VALUE, 0x5DEECE66DL}) {
      Object mine = ours("Random").getConstructor(long.class).newInstance(seed);
      java.util.Random theirs = new java.util.Random(seed);
      StringBuilder a = new StringBuilder();
      StringBuilder b = new StringBuilder();
      for (int i = 0; i < 200; i++) {
        int op = i % 9;
        String name = new String[] {"nextInt", "nextInt", "nextLong", "nextDouble", "nextFloat",
            "nextBoolean", "nextGaussian", "nextInt", "nextBytes"}[op];
        Object[] args;
        Class<?>[] types;
        if (op == 1 || op == 7) {
          int bound = op == 1 ? 1 << random.nextInt(31) : random.nextInt(100) - 3;
          args = new Object[] {bound};
          types = INT;
        } else if (op == 8) {
          args = new Object[] {new byte[random.nextInt(11)]};
          types = new Class<?>[] {byte[].class};
        } else {
          args = new Object[0];
          types = NONE;
        }
        a.append(outcome(method(mine.getClass(), name, types), mine, args));
        Object[] theirArgs = op == 8 ? new Object[] {new byte[((byte[]) args[0]).length]} : args;
        b.append(outcome(method(java.util.Random.class, name, types), theirs, theirArgs));
        if (op == 8) {
          a.append(java.util.Arrays.toString((byte[]) args[0]));
          b.append(java.util.Arrays.toString((byte[]) theirArgs[0]));
        }
        a.append(' ');
        b.append(' ');
      }
      compare("Random(" + seed + ")", a.toString(), b.toString());
      List<Object> elements = new ArrayList<>();
      for (int i = 0; i < 50; i++) {
        elements.add(i);
      }
      Object myList = filled(ours("ArrayList"), elements);
      List<Object> theirList = new ArrayList<>(elements);
      Object myRandom = ours("Random").getConstructor(long.class).newInstance(seed);
      ours("Collections").getMethod("shuffle", ours("List"), ours("Random")).invoke(null, myList,
          myRandom);
      java.util.Collections.shuffle(theirList, new java.util.Random(seed));
      compare("Collections.shuffle(" + seed + ")", myList.toString(), theirList.toString());
    }
  }

  /** Arrays' sorting, searching, printing, hashing and copying over seeded arrays. */
  static void arrays() throws Exception {
    Class<?> mine = ours("Arrays");
    Class<?> theirs = java.util.Arrays.class;
    for (int round = 0; round < 300; round++) {
      int n = random.nextInt(round < 200 ? 40 : 3000);
      int[] ints = new int[n];
      long[] longs = new long[n];
      double[] doubles = new double[n];
      float[] floats = new float[n];
      char[] chars = new char[n];
      Object[] boxed = new Object[n];
      for (int i = 0; i < n; i++) {
        ints[i] = random.nextInt(50) - 25;
        longs[i] = random.nextLong() >> random.nextInt(64);
        double[] special = {0.0, -0.0, Double.NaN, 1.5, -1.5, Double.POSITIVE_INFINITY,
            Double.MIN_VALUE};
        doubles[i] = random.nextInt(3) == 0 ? special[random.nextInt(special.length)]
            : random.nextGaussian();
        floats[i] = (float) doubles[i];
        chars[i] = (char) random.nextInt(0x10000);
        boxed[i] = ints[i] * 1000 + i;
      }
      for (Object array : new Object[] {ints, longs, doubles, floats, chars}) {
        Class<?> type = array.getClass();
        Object a = cloneArray(array);
        Object b = cloneArray(array);
        method(mine, "sort", type).invoke(null, a);
        method(theirs, "sort", type).invoke(null, b);
        String what = "Arrays.sort(" + type.getSimpleName() + " of " + n + ")";
        compare(what, show(method(theirs, "toString", type).invoke(null, a)),
            show(method(theirs, "toString", type).invoke(null, b)));
        for (String name : new String[] {"toString", "hashCode"}) {
          compare("Arrays." + name + "(" + type.getSimpleName() + ")",
              outcome(method(mine, name, type), null, new Object[] {array}),
              outcome(method(theirs, name, type), null, new Object[] {array}));
        }
        if (n > 2) {
          Object key = java.lang.reflect.Array.get(b, random.nextInt(n));
          Class<?> element = type.getComponentType();
          compare(what + " binarySearch",
              outcome(method(mine, "binarySearch", type, element), null, new Object[] {b, key}),
              outcome(method(theirs, "binarySearch", type, element), null,
                  new Object[] {b, key}));
        }
        int from = random.nextInt(n + 2) - 1;
        int to = random.nextInt(n + 2) - 1;
        compare("Arrays.copyOfRange(" + type.getSimpleName() + ", " + from + ", " + to + ")",
            outcome(method(mine, "copyOfRange", type, int.class, int.class), null,
                new Object[] {array, from, to}),
            outcome(method(theirs, "copyOfRange", type, int.class, int.class), null,
                new Object[] {array, from, to}));
        compare("Arrays.sort(" + type.getSimpleName() + ", " + from + ", " + to + ")",
            outcome(method(mine, "sort", type, int.class, int.class), null,
                new Object[] {cloneArray(array), from, to}),
            outcome(method(theirs, "sort", type, int.class, int.class), null,
                new Object[] {cloneArray(array), from, to}));
      }
      // Objects sort stably: equal keys (the same thousands) keep their order.
      Object[] a = boxed.clone();
      Object[] b = boxed.clone();
      method(mine, "sort", Object[].class).invoke(null, (Object) a);
      java.util.Arrays.sort(b, (x, y) -> Integer.compare((Integer) x, (Integer) y));
      compare("Arrays.sort(Object[" + n + "])", java.util.Arrays.toString(a),
          java.util.Arrays.toString(b));
    }
    Object[] nested = {1, new int[] {2, 3}, new Object[] {"x", null, new double[] {0.5}}, null,
        new char[] {'a'}, new boolean[] {true}};
    nested[3] = nested;
    compare("Arrays.deepToString", outcome(method(mine, "deepToString", Object[].class), null,
        new Object[] {nested}), outcome(method(theirs, "deepToString", Object[].class), null,
        new Object[] {nested}));
    nested[3] = null;
    compare("Arrays.deepHashCode", outcome(method(mine, "deepHashCode", Object[].class), null,
        new Object[] {nested}), outcome(method(theirs, "deepHashCode", Object[].class), null,
        new Object[] {nested}));
    compare("Arrays.asList", String.valueOf(method(mine, "asList", Object[].class).invoke(null,
        new Object[] {new Object[] {1, null, "z"}})), java.util.Arrays.asList(1, null, "z")
        .toString());
  }

  static Object cloneArray(Object array) {
    int n = java.lang.reflect.Array.getLength(array);
    Object copy = java.lang.reflect.Array.newInstance(array.getClass().getComponentType(), n);
    System.arraycopy(array, 0, copy, 0, n);
    return copy;
  }

  /** Properties.load over texts of the properties format, compared by the loaded table. */
  static void properties() throws Exception {
    String[] texts = {"a=1\nb = 2\n c:3\nd 4\n#e=5\n!f=6\ng\n", "key\\\n  continued=value\\\n"
        + "   more\n", "\\u0041\\=x = \\t\\n\\r\\f\\\\ \\u00e9\n", "trailing=\\\n", "=empty\n",
        "x==y\r\ny::z\r\n\n\n  w  \t  v  \f\n", "a\\ b = c\\:d\n", "#only\n! comments",
        "k1=v1\\\\\nk2=v2\\\\\\\nk3=v3", "odd=\\q\\z", "bad=\\u00g1", "big=" + "v".repeat(80)};
    for (String text : texts) {
      Object mine = ours("Properties").getConstructor().newInstance();
      java.util.Properties theirs = new java.util.Properties();
      Object myReader = ours("InputStreamReader").getConstructor(InputStream.class,
          String.class).newInstance(new java.io.ByteArrayInputStream(text.getBytes("UTF-8")),
          "UTF-8");
      String a = outcome(method(mine.getClass(), "load", ours("Reader")), mine,
          new Object[] {myReader});
      String b = outcome(method(java.util.Properties.class, "load", java.io.Reader.class), theirs,
          new Object[] {new java.io.StringReader(text)});
      compare("Properties.load(" + text + ")", a + ordered("=" + mine, true),
          b + ordered("=" + theirs, true));
      java.io.ByteArrayOutputStream myOut = new java.io.ByteArrayOutputStream();
      java.io.ByteArrayOutputStream theirOut = new java.io.ByteArrayOutputStream();
      method(mine.getClass(), "list", java.io.PrintStream.class).invoke(mine,
          new java.io.PrintStream(myOut));
      theirs.list(new java.io.PrintStream(theirOut));
      compare("Properties.list(" + text + ")", sortedLines(myOut.toString()),
          sortedLines(theirOut.toString()));
    }
  }

  /**
   * A source that hands out its bytes in short reads whose lengths, like its available(),
   * depend on the position only, so that both sides see the same source.
   */
  static final class Chunky extends InputStream {
    final byte[] bytes;
    int pos;

    Chunky(byte[] bytes) {
      this.bytes = bytes;
    }

    @Override
    public int read() {
      return pos < bytes.length ? bytes[pos++] & 0xff : -1;
    }

    @Override
    public int read(byte[] b, int off, int len) {
      if (len == 0) {
        return 0;
      }
      if (pos >= bytes.length) {
        return -1;
      }
      int n = Math.min(Math.min(len, 1 + (pos * 7 + 3) % 5), bytes.length - pos);
      System.arraycopy(bytes, pos, b, off, n);
      pos += n;
      return n;
    }

    @Override
    public int available() {
      return pos % 3 == 0 ? 0 : Math.min(2, bytes.length - pos);
    }
  }

  static String randomText(int length) {
    StringBuilder sb = new StringBuilder();
    String[] pieces = {"a", "b", "Z", "é", "ß", "€", "☃", "\ud834\udd1e", "\n", "\r", "\r\n",
        " ", "x"};
    for (int i = 0; i < length; i++) {
      sb.append(pieces[random.nextInt(pieces.length)]);
    }
    return sb.toString();
  }

  /** Readers over chunked UTF-8 (malformed bytes too) and buffered streams, side by side. */
  static void readers() throws Exception {
    Class<?> reader = ours("Reader");
    Constructor<?> isr = ours("InputStreamReader").getConstructor(InputStream.class,
        String.class);
    Constructor<?> br = ours("BufferedReader").getConstructor(reader, int.class);
    Method readLine = ours("BufferedReader").getMethod("readLine");
    Method read = ours("BufferedReader").getMethod("read");
    for (int round = 0; round < 300; round++) {
      byte[] bytes = randomText(random.nextInt(200)).getBytes("UTF-8");
      if (round % 3 == 0 && bytes.length > 0) {
        // Malformed bytes: stray continuation bytes, cut sequences, bad leads.
        for (int k = 0; k < 3; k++) {
          bytes[random.nextInt(bytes.length)] = (byte) new int[] {0x80, 0xc3, 0xe2, 0xf0, 0xff,
              0xbf}[random.nextInt(6)];
        }
      }
      int size = 1 + random.nextInt(12);
      String charset = round % 5 == 4 ? "ISO-8859-1" : "UTF-8";
      Object mine = br.newInstance(isr.newInstance(new Chunky(bytes), charset), size);
      java.io.BufferedReader theirs = new java.io.BufferedReader(
          new java.io.InputStreamReader(new Chunky(bytes), charset), size);
      StringBuilder a = new StringBuilder();
      StringBuilder b = new StringBuilder();
      boolean byLine = round % 2 == 0;
      while (true) {
        Object x = byLine ? readLine.invoke(mine) : read.invoke(mine);
        Object y = byLine ? theirs.readLine() : (Object) theirs.read();
        a.append('[').append(x).append(']');
        b.append('[').append(y).append(']');
        if (x == null || y == null || x.equals(-1) || y.equals(-1)) {
          break;
        }
      }
      compare("BufferedReader(" + charset + ", " + size + ")." + (byLine ? "readLine" : "read")
          + " over " + java.util.Arrays.toString(bytes), a.toString(), b.toString());
    }
    Constructor<?> bis = ours("BufferedInputStream").getConstructor(InputStream.class,
        int.class);
    for (int round = 0; round < 200; round++) {
      byte[] bytes = new byte[random.nextInt(100)];
      random.nextBytes(bytes);
      int size = 1 + random.nextInt(16);
      InputStream mine = (InputStream) bis.newInstance(new Chunky(bytes), size);
      InputStream theirs = new java.io.BufferedInputStream(new Chunky(bytes), size);
      StringBuilder a = new StringBuilder();
      StringBuilder b = new StringBuilder();
      for (int step = 0; step < 40; step++) {
        int op = random.nextInt(6);
        int n = random.nextInt(20);
        for (int side = 0; side < 2; side++) {
          InputStream in = side == 0 ? mine : theirs;
          StringBuilder out = side == 0 ? a : b;
          try {
            switch (op) {
              case 0: out.append(in.read()); break;
              case 1: {
                byte[] buffer = new byte[n];
                int got = in.read(buffer, 0, n);
                out.append(got).append(java.util.Arrays.toString(buffer));
                break;
              }
              case 2: out.append(in.skip(n)); break;
              case 3: in.mark(n); out.append("mark"); break;
              case 4: in.reset(); out.append("reset"); break;
              default: out.append(in.available()); break;
            }
          } catch (java.io.IOException e) {
            out.append(e.getClass().getSimpleName()).append(e.getMessage());
          }
          out.append(' ');
        }
      }
      compare("BufferedInputStream(" + size + ") script over " + bytes.length + " bytes",
          a.toString(), b.toString());
    }
  }

  /** File URLs parsed and resolved, and class loading from a directory, side by side. */
  static void urlsAndLoaders() throws Exception {
    Class<?> url = ours("URL");
    Constructor<?> bySpec = url.getConstructor(String.class);
    Constructor<?> relative = url.getConstructor(url, String.class);
    String[] specs = {"file:/tmp/x/", "file:/tmp/x/y.class", "FILE:/a b/c", "file:///etc/hosts",
        "file://host/share/f", "file:rel/path", "file:/a/b#frag", "file:/a/b?q=1",
        "file:/a%20b/c%C3%A9/", "foo:/bar", "nothing", "", " file:/trim/ ", "1file:/x"};
    for (String spec : specs) {
      String mine;
      String theirs;
      try {
        Object u = bySpec.newInstance(spec);
        mine = u + " " + url.getMethod("getPath").invoke(u) + " " + url.getMethod("getHost")
            .invoke(u) + " " + url.getMethod("getRef").invoke(u) + " " + url.getMethod(
            "getQuery").invoke(u) + " " + url.getMethod("getFile").invoke(u);
      } catch (InvocationTargetException e) {
        mine = e.getCause().getClass().getSimpleName() + ": " + e.getCause().getMessage();
      }
      try {
        java.net.URL u = new java.net.URL(spec);
        theirs = u + " " + u.getPath() + " " + u.getHost() + " " + u.getRef() + " "
            + u.getQuery() + " " + u.getFile();
      } catch (java.net.MalformedURLException e) {
        theirs = e.getClass().getSimpleName() + ": " + e.getMessage();
      }
      compare("new URL(\"" + spec + "\")", mine, theirs);
    }
    Object base = bySpec.newInstance("file:/opt/app/lib/");
    java.net.URL theirBase = new java.net.URL("file:/opt/app/lib/");
    for (String spec : new String[] {"Main.class", "p/q/R.class", "/abs/x", "../up",
        "file:/elsewhere/", "sub/", "a%20b", "./here", "..", "../../../../x", "a/./b/../c",
        "x/..", "q?a=../b", "#frag"}) {
      compare("new URL(base, \"" + spec + "\")", String.valueOf(relative.newInstance(base, spec)),
          new java.net.URL(theirBase, spec).toString());
    }
    // A class file in a directory whose name needs escaping, found through both loaders.
    java.nio.file.Path dir = java.nio.file.Files.createTempDirectory("qvm loader é");
    try {
      java.nio.file.Files.createDirectories(dir.resolve("probe"));
      ClassWriter writer = new ClassWriter(0);
      writer.visit(Opcodes.V1_8, Opcodes.ACC_PUBLIC, "probe/Probe", null, "java/lang/Object",
          null);
      writer.visitEnd();
      java.nio.file.Files.write(dir.resolve("probe/Probe.class"), writer.toByteArray());
      java.io.File file = dir.toFile();
      Object dirUrl = ours("Launcher").getMethod("getFileURL", java.io.File.class).invoke(null,
          file);
      compare("Launcher.getFileURL", String.valueOf(dirUrl), file.toURI().toURL().toString());
      Object urls = java.lang.reflect.Array.newInstance(url, 1);
      java.lang.reflect.Array.set(urls, 0, dirUrl);
      ClassLoader mine = (ClassLoader) ours("URLClassLoader").getConstructor(urls.getClass(),
          ClassLoader.class).newInstance(urls, null);
      ClassLoader theirs = new java.net.URLClassLoader(new java.net.URL[] {file.toURI().toURL()},
          null);
      for (String name : new String[] {"probe.Probe", "probe.Missing", "Probe", "java.lang.String"}) {
        String a;
        String b;
        try {
          Class<?> c = mine.loadClass(name);
          a = c.getName() + (c.getClassLoader() == mine ? " by the loader" : " by another");
        } catch (ClassNotFoundException e) {
          a = "ClassNotFoundException: " + e.getMessage();
        }
        try {
          Class<?> c = theirs.loadClass(name);
          b = c.getName() + (c.getClassLoader() == theirs ? " by the loader" : " by another");
        } catch (ClassNotFoundException e) {
          b = "ClassNotFoundException: " + e.getMessage();
        }
        compare("URLClassLoader.loadClass(" + name + ")", a, b);
      }
      compare("URLClassLoader.findResource", String.valueOf(ours("URLClassLoader").getMethod(
          "findResource", String.class).invoke(mine, "probe/Probe.class")),
          String.valueOf(((java.net.URLClassLoader) theirs).findResource("probe/Probe.class")));
    } finally {
      java.nio.file.Files.deleteIfExists(dir.resolve("probe/Probe.class"));
      java.nio.file.Files.deleteIfExists(dir.resolve("probe"));
      java.nio.file.Files.deleteIfExists(dir);
    }
  }

  /** Seeded scripts of heap byte buffer operations on both sides. */
  static void byteBuffers() throws Exception {
    Class<?> mineClass = ours("ByteBuffer");
    for (int round = 0; round < 300; round++) {
      int capacity = random.nextInt(40);
      byte[] backing = new byte[capacity + 8];
      random.nextBytes(backing);
      Object mine;
      Object theirs;
      if (round % 2 == 0) {
        mine = mineClass.getMethod("allocate", int.class).invoke(null, capacity);
        theirs = java.nio.ByteBuffer.allocate(capacity);
      } else {
        int off = random.nextInt(5);
        mine = mineClass.getMethod("wrap", byte[].class, int.class, int.class).invoke(null,
            backing.clone(), off, capacity);
        theirs = java.nio.ByteBuffer.wrap(backing.clone(), off, capacity);
      }
      StringBuilder a = new StringBuilder();
      StringBuilder b = new StringBuilder();
      for (int step = 0; step < 60; step++) {
        int op = random.nextInt(30);
        int index = random.nextInt(capacity + 4) - 2;
        long value = random.nextLong();
        String[] numeric = {"Char", "Short", "Int", "Long", "Float", "Double"};
        Class<?>[] types = {char.class, short.class, int.class, long.class, float.class,
            double.class};
        Object[] values = {(char) value, (short) value, (int) value, value,
            Float.intBitsToFloat((int) value), Double.longBitsToDouble(value)};
        int kind = random.nextInt(6);
        String name;
        Class<?>[] params;
        Object[] args;
        switch (op) {
          case 0: name = "get"; params = NONE; args = new Object[0]; break;
          case 1: name = "put"; params = new Class<?>[] {byte.class};
            args = new Object[] {(byte) value}; break;
          case 2: name = "get"; params = INT; args = new Object[] {index}; break;
          case 3: name = "put"; params = new Class<?>[] {int.class, byte.class};
            args = new Object[] {index, (byte) value}; break;
          case 4: case 5: name = "get" + numeric[kind]; params = NONE; args = new Object[0];
            break;
          case 6: case 7: name = "put" + numeric[kind]; params = new Class<?>[] {types[kind]};
            args = new Object[] {values[kind]}; break;
          case 8: name = "get" + numeric[kind]; params = INT; args = new Object[] {index}; break;
          case 9: name = "put" + numeric[kind]; params = new Class<?>[] {int.class, types[kind]};
            args = new Object[] {index, values[kind]}; break;
          case 10: name = "position"; params = INT; args = new Object[] {index}; break;
          case 11: name = "limit"; params = INT; args = new Object[] {index}; break;
          case 12: name = "mark"; params = NONE; args = new Object[0]; break;
          case 13: name = "reset"; params = NONE; args = new Object[0]; break;
          case 14: name = "flip"; params = NONE; args = new Object[0]; break;
          case 15: name = "clear"; params = NONE; args = new Object[0]; break;
          case 16: name = "rewind"; params = NONE; args = new Object[0]; break;
          case 17: name = "compact"; params = NONE; args = new Object[0]; break;
          case 18: name = "remaining"; params = NONE; args = new Object[0]; break;
          case 19: name = "hashCode"; params = NONE; args = new Object[0]; break;
          case 20: name = "slice"; params = NONE; args = new Object[0]; break;
          case 21: name = "duplicate"; params = NONE; args = new Object[0]; break;
          case 22: name = random.nextInt(4) == 0 ? "asReadOnlyBuffer" : "isReadOnly";
            params = NONE; args = new Object[0]; break;
          case 23: name = "get"; params = new Class<?>[] {byte[].class, int.class, int.class};
            args = new Object[] {new byte[6], random.nextInt(4), random.nextInt(5)}; break;
          case 24: name = "put"; params = new Class<?>[] {byte[].class, int.class, int.class};
            args = new Object[] {new byte[] {1, 2, 3, 4, 5}, random.nextInt(4),
                random.nextInt(4)}; break;
          case 25: name = "arrayOffset"; params = NONE; args = new Object[0]; break;
          case 26: name = "compareTo"; params = null; args = null; break;
          default: name = "order"; params = null; args = null; break;
        }
        String x;
        String y;
        if (name.equals("order")) {
          String field = random.nextBoolean() ? "LITTLE_ENDIAN" : "BIG_ENDIAN";
          Object myOrder = ours("ByteOrder").getField(field).get(null);
          x = outcome(mineClass.getMethod("order", ours("ByteOrder")), mine,
              new Object[] {myOrder});
          y = outcome(java.nio.ByteBuffer.class.getMethod("order", java.nio.ByteOrder.class),
              theirs, new Object[] {java.nio.ByteOrder.class.getField(field).get(null)});
        } else if (name.equals("compareTo")) {
          Method m = mineClass.getMethod("duplicate");
          Object other = m.invoke(mine);
          x = outcome(mineClass.getMethod("compareTo", mineClass), mine, new Object[] {other})
              + outcome(Object.class.getMethod("equals", Object.class), mine,
              new Object[] {other});
          Object theirOther = ((java.nio.ByteBuffer) theirs).duplicate();
          y = outcome(java.nio.ByteBuffer.class.getMethod("compareTo", java.nio.ByteBuffer.class),
              theirs, new Object[] {theirOther}) + outcome(Object.class.getMethod("equals",
              Object.class), theirs, new Object[] {theirOther});
        } else {
          Method m = mineClass.getMethod(name, params);
          Method p = java.nio.ByteBuffer.class.getMethod(name, params);
          Object[] theirArgs = args.clone();
          if (params.length > 0 && params[0] == byte[].class) {
            theirArgs[0] = ((byte[]) args[0]).clone();
          }
          x = outcome(m, mine, args);
          y = outcome(p, theirs, theirArgs);
          if (params.length > 0 && params[0] == byte[].class) {
            x += java.util.Arrays.toString((byte[]) args[0]);
            y += java.util.Arrays.toString((byte[]) theirArgs[0]);
          }
          if (name.equals("slice") || name.equals("duplicate")
              || name.equals("asReadOnlyBuffer")) {
            try {
              mine = m.invoke(mine, args);
              theirs = p.invoke(theirs, theirArgs);
            } catch (InvocationTargetException e) {
              // Compared above.
            }
          }
        }
        a.append(name).append(x.replace("qvmcheck.", "java.nio.")).append(' ')
            .append(mine.toString().replace("qvmcheck.", "java.nio.")).append('\n');
        b.append(name).append(y).append(' ').append(theirs).append('\n');
      }
      // java 17 names the index of an absolute access out of bounds or not, depending on how
      // far its compiler has got; the exception class is what both promise.
      String bare = "IndexOutOfBoundsException: (null|-?[0-9]+) ";
      compare("ByteBuffer script " + round,
          a.toString().replaceAll(bare, "IndexOutOfBoundsException "),
          b.toString().replaceAll(bare, "IndexOutOfBoundsException "));
    }
  }

  /** Seeded writes through the writer stack on both sides, compared as the bytes they make. */
  static void writers() throws Exception {
    Class<?> writer = ours("Writer");
    for (int round = 0; round < 200; round++) {
      String charset = new String[] {"UTF-8", "ISO-8859-1", "US-ASCII"}[round % 3];
      int size = 1 + random.nextInt(10);
      boolean autoFlush = random.nextBoolean();
      java.io.ByteArrayOutputStream myBytes = new java.io.ByteArrayOutputStream();
      java.io.ByteArrayOutputStream theirBytes = new java.io.ByteArrayOutputStream();
      Object osw = ours("OutputStreamWriter").getConstructor(java.io.OutputStream.class,
          String.class).newInstance(myBytes, charset);
      Object bw = ours("BufferedWriter").getConstructor(writer, int.class).newInstance(osw, size);
      Object mine = ours("PrintWriter").getConstructor(writer, boolean.class).newInstance(bw,
          autoFlush);
      java.io.PrintWriter theirs = new java.io.PrintWriter(new java.io.BufferedWriter(
          new java.io.OutputStreamWriter(theirBytes, charset), size), autoFlush);
      StringBuilder a = new StringBuilder();
      StringBuilder b = new StringBuilder();
      for (int step = 0; step < 30; step++) {
        String text = randomText(random.nextInt(6));
        int op = random.nextInt(7);
        String name;
        Class<?> type;
        Object arg;
        switch (op) {
          case 0: name = "print"; type = String.class; arg = text; break;
          case 1: name = "println"; type = String.class; arg = text; break;
          case 2: name = "print"; type = int.class; arg = random.nextInt(); break;
          case 3: name = "println"; type = double.class; arg = random.nextGaussian(); break;
          case 4: name = "write"; type = int.class; arg = (int) "a€\ud834\udd1e".charAt(
              random.nextInt(4)); break;
          case 5: name = "print"; type = char[].class; arg = text.toCharArray(); break;
          default: name = "flush"; type = null; arg = null; break;
        }
        if (type == null) {
          mine.getClass().getMethod(name).invoke(mine);
          theirs.flush();
        } else {
          mine.getClass().getMethod(name, type).invoke(mine, arg);
          java.io.PrintWriter.class.getMethod(name, type).invoke(theirs, arg);
        }
        a.append(java.util.Arrays.toString(myBytes.toByteArray())).append('\n');
        b.append(java.util.Arrays.toString(theirBytes.toByteArray())).append('\n');
      }
      mine.getClass().getMethod("close").invoke(mine);
      theirs.close();
      a.append(java.util.Arrays.toString(myBytes.toByteArray())).append(
          mine.getClass().getMethod("checkError").invoke(mine));
      b.append(java.util.Arrays.toString(theirBytes.toByteArray())).append(theirs.checkError());
      compare("PrintWriter(" + charset + ", " + size + ", " + autoFlush + ") script " + round,
          a.toString(), b.toString());
      String text = randomText(random.nextInt(50));
      Object sw = ours("StringWriter").getConstructor().newInstance();
      Object pw = ours("PrintWriter").getConstructor(writer).newInstance(sw);
      pw.getClass().getMethod("println", String.class).invoke(pw, text);
      pw.getClass().getMethod("append", CharSequence.class, int.class, int.class).invoke(pw,
          text, 0, text.length() / 2);
      java.io.StringWriter theirSw = new java.io.StringWriter();
      new java.io.PrintWriter(theirSw).append(text + "\n").append(text, 0, text.length() / 2)
          .flush();
      compare("StringWriter", sw.toString(), theirSw.toString());
      Object sr = ours("StringReader").getConstructor(String.class).newInstance(text);
      Object br = ours("BufferedReader").getConstructor(ours("Reader"), int.class)
          .newInstance(sr, 1 + random.nextInt(5));
      java.io.BufferedReader theirBr = new java.io.BufferedReader(new java.io.StringReader(text));
      StringBuilder x = new StringBuilder();
      StringBuilder y = new StringBuilder();
      String line;
      while ((line = (String) br.getClass().getMethod("readLine").invoke(br)) != null) {
        x.append('[').append(line).append(']');
      }
      while ((line = theirBr.readLine()) != null) {
        y.append('[').append(line).append(']');
      }
      compare("StringReader lines", x.toString(), y.toString());
    }
  }

  /** Seeded values written and read back through the data streams of both sides. */
  static void dataStreams() throws Exception {
    Class<?> dos = ours("DataOutputStream");
    Class<?> dis = ours("DataInputStream");
    String[] kinds = {"Boolean", "Byte", "Short", "Char", "Int", "Long", "Float", "Double",
        "UTF", "Chars", "Bytes"};
    Class<?>[] writeTypes = {boolean.class, int.class, int.class, int.class, int.class,
        long.class, float.class, double.class, String.class, String.class, String.class};
    for (int round = 0; round < 200; round++) {
      java.io.ByteArrayOutputStream myBytes = new java.io.ByteArrayOutputStream();
      java.io.ByteArrayOutputStream theirBytes = new java.io.ByteArrayOutputStream();
      Object mine = dos.getConstructor(java.io.OutputStream.class).newInstance(myBytes);
      java.io.DataOutputStream theirs = new java.io.DataOutputStream(theirBytes);
      List<Integer> order = new ArrayList<>();
      for (int step = 0; step < 20; step++) {
        int k = random.nextInt(kinds.length);
        order.add(k);
        long v = random.nextLong();
        Object arg;
        switch (k) {
          case 0: arg = (v & 1) != 0; break;
          case 5: arg = v; break;
          case 6: arg = Float.intBitsToFloat((int) v); break;
          case 7: arg = Double.longBitsToDouble(v); break;
          case 8: case 9: case 10: arg = randomText(random.nextInt(8)) + "\u0000"; break;
          default: arg = (int) v; break;
        }
        String name = "write" + kinds[k];
        compare("DataOutputStream." + name, outcome(method(dos, name, writeTypes[k]), mine,
            new Object[] {arg}), outcome(method(java.io.DataOutputStream.class, name,
            writeTypes[k]), theirs, new Object[] {arg}));
      }
      compare("DataOutputStream bytes " + round, java.util.Arrays.toString(myBytes.toByteArray())
          + dos.getMethod("size").invoke(mine), java.util.Arrays.toString(theirBytes
          .toByteArray()) + theirs.size());
      byte[] bytes = theirBytes.toByteArray();
      if (round % 4 == 0 && bytes.length > 0) {
        bytes[random.nextInt(bytes.length)] = (byte) random.nextInt();
      }
      Object myIn = dis.getConstructor(InputStream.class).newInstance(new Chunky(bytes));
      java.io.DataInputStream theirIn = new java.io.DataInputStream(new Chunky(bytes));
      StringBuilder a = new StringBuilder();
      StringBuilder b = new StringBuilder();
      for (int k : order) {
        String name = k == 9 || k == 10 ? "readLine" : "read" + kinds[k];
        a.append(outcome(method(dis, name), myIn, new Object[0])).append(' ');
        b.append(outcome(method(java.io.DataInputStream.class, name), theirIn, new Object[0]))
            .append(' ');
      }
      compare("DataInputStream reads " + round, a.toString(), b.toString());
    }
  }

  public static void main(String[] args) throws Exception {
    if (args.length > 1 && args[1].equals("--through-qrun")) {
      // ImplCheck.java <rt.jar> --through-qrun <qrun> <classes> <count>: the float and double
      // text and parsing of the library as qrun runs it, against the platform.
      QrunNumbers qrun = new QrunNumbers(args[2], args[3]);
      floats(Integer.parseInt(args[4]), qrun);
      int status = qrun.close();
      System.out.println(qrun.queries + " queries answered by qrun, exit status " + status);
      report(args.length > 5);
      System.exit(failures.isEmpty() && checks > 0 && status == 0 ? 0 : 1);
    }
    loader = load(args[0]);
    compare("Throwable printing", throwables(ours("Throwable")), throwables(Throwable.class));
    integerConversions();
    caches();
    characters();
    math();
    builders();
    collections();
    randoms();
    arrays();
    properties();
    readers();
    urlsAndLoaders();
    writers();
    dataStreams();
    byteBuffers();
    floats(args.length > 1 ? Integer.parseInt(args[1]) : 1000000, ourNumberTexts());
    report(args.length > 2);
    System.exit(failures.isEmpty() && checks > 0 ? 0 : 1);
  }

  /** The first three mismatches of each operation (all when asked), and how many in all. */
  static void report(boolean all) {
    Map<String, Integer> perOperation = new java.util.LinkedHashMap<>();
    for (String f : failures) {
      String operation = f.split("[\\[( ]", 2)[0];
      int seen = perOperation.merge(operation, 1, Integer::sum);
      if (seen <= 3 || all) {
        System.out.println("MISMATCH " + f);
      }
    }
    perOperation.forEach((op, n) -> System.out.println(op + ": " + n + " mismatches"));
    System.out.println(checks + " checks, " + failures.size() + " mismatches");
  }
}
