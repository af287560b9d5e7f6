import java.nio.Buffer;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.CharBuffer;
import java.nio.DoubleBuffer;
import java.nio.FloatBuffer;
import java.nio.IntBuffer;
import java.nio.LongBuffer;
import java.nio.MappedByteBuffer;
import java.nio.ShortBuffer;
import java.util.Arrays;

/**
 * java.nio's typed buffers: heap ones, views of heap and direct byte buffers in both orders
 * (class names, orders, values seen through the bytes), slices, duplicates, compaction,
 * read-only forms, comparison and equality, and the exceptions of every misuse.
 */
public class TypedBuffers {
  static void show(String what, Object o) {
    System.out.println(what + ": " + o);
  }

  /** Runs one misuse and prints the exception it raised (or that it raised none). */
  abstract static class Misuse {
    abstract Object run() throws Exception;

    void check(String what) {
      try {
        System.out.println(what + " -> " + run());
      } catch (Exception e) {
        System.out.println(what + " !! " + e);
      }
    }
  }

  static String bytes(ByteBuffer b) {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < b.capacity(); i++) {
      sb.append(String.format("%02x", b.get(i) & 0xff));
    }
    return sb.toString();
  }

  static void views(final ByteBuffer b) {
    String kind = (b.isDirect() ? "direct " : "heap ") + b.order();
    b.clear();
    for (int i = 0; i < b.capacity(); i++) {
      b.put(i, (byte) (i * 17 + 3));
    }
    b.position(1);
    IntBuffer ib = b.asIntBuffer();
    LongBuffer lb = b.asLongBuffer();
    ShortBuffer sb = b.asShortBuffer();
    CharBuffer cb = b.asCharBuffer();
    FloatBuffer fb = b.asFloatBuffer();
    DoubleBuffer db = b.asDoubleBuffer();
    Buffer[] all = {ib, lb, sb, cb.duplicate(), fb, db};
    for (Buffer v : all) {
      show(kind + " view", v.getClass().getName() + " " + v.isDirect() + " " + v.capacity()
          + " " + v.isReadOnly() + " " + v.hasArray());
    }
    show(kind + " int", Integer.toHexString(ib.get(0)) + " " + Integer.toHexString(ib.get(1))
        + " " + ib.order());
    show(kind + " long", Long.toHexString(lb.get(0)) + " " + lb.order());
    show(kind + " short", Integer.toHexString(sb.get(2) & 0xffff) + " " + (int) cb.get(3));
    show(kind + " float/double", fb.get(1) + " " + db.get(0));
    ib.put(1, 0x11223344);
    sb.put(0, (short) -2);
    lb.position(1);
    lb.put(0x0102030405060708L);
    fb.put(5, 1.5f);
    db.put(1, -0.25);
    show(kind + " bytes", bytes(b));
    IntBuffer slice = ib.slice();
    ib.position(2);
    IntBuffer slice2 = ib.slice();
    slice2.put(0, 7);
    show(kind + " slices", slice + " " + slice2 + " " + ib.get(2) + " " + slice.get(2));
    IntBuffer ro = ib.asReadOnlyBuffer();
    show(kind + " read-only", ro.getClass().getName() + " " + ro.order() + " " + ro.get(2));
    ib.limit(5);
    ib.position(3);
    ib.compact();
    show(kind + " compact", ib + " " + ib.get(0) + " " + ib.get(1));
    b.limit(0);
    show(kind + " after limit 0", ib.get(0) + " " + Integer.toHexString(ib.get(5)));
    new Misuse() {
      Object run() {
        return b.asReadOnlyBuffer().asLongBuffer().put(1L);
      }
    }.check(kind + " read-only view put");
  }

  static void heapInts() {
    IntBuffer a = IntBuffer.allocate(6);
    a.put(5).put(new int[] {1, 2, 3}).put(3, 9);
    show("ints", a + " " + Arrays.toString(a.array()) + " " + a.arrayOffset() + " " + a.order());
    a.flip();
    int[] out = new int[3];
    a.get(out, 1, 2);
    show("ints get", Arrays.toString(out) + " " + a.remaining() + " " + a.get());
    a.mark();
    a.get();
    a.reset();
    show("ints reset", a.position() + " " + a.slice() + " " + a.slice().arrayOffset());
    IntBuffer w = IntBuffer.wrap(new int[] {4, 5, 6, 7, 8}, 1, 3);
    show("ints wrap", w + " " + w.get() + " " + w.duplicate() + " " + w.hashCode());
    w.compact();
    show("ints compact", w + " " + Arrays.toString(w.array()));
    IntBuffer x = IntBuffer.wrap(new int[] {1, 2, 3});
    IntBuffer y = IntBuffer.wrap(new int[] {0, 1, 2, 3}, 1, 3);
    show("ints compare", x.equals(y) + " " + x.compareTo(y) + " " + (x.hashCode() == y.hashCode())
        + " " + x.compareTo(IntBuffer.wrap(new int[] {1, 3})) + " "
        + x.compareTo(IntBuffer.wrap(new int[] {1, 2})));
    IntBuffer dst = IntBuffer.allocate(5);
    dst.put(x);
    show("ints put buffer", dst + " " + x + " " + Arrays.toString(dst.array()));
  }

  static void floats() {
    FloatBuffer f = FloatBuffer.wrap(new float[] {0.0f, Float.NaN, 1f});
    FloatBuffer g = FloatBuffer.wrap(new float[] {-0.0f, Float.NaN, 1f});
    FloatBuffer h = FloatBuffer.wrap(new float[] {0.0f, Float.POSITIVE_INFINITY, 1f});
    show("floats", f.equals(g) + " " + f.compareTo(g) + " " + f.compareTo(h) + " "
        + h.compareTo(f) + " " + f.hashCode() + " " + g.hashCode());
    DoubleBuffer d = DoubleBuffer.wrap(new double[] {0.0, Double.NaN});
    DoubleBuffer e = DoubleBuffer.wrap(new double[] {-0.0, Double.NaN});
    show("doubles", d.equals(e) + " " + d.compareTo(e) + " " + d + " " + d.hashCode());
    LongBuffer l = LongBuffer.wrap(new long[] {Long.MIN_VALUE, 1});
    show("longs", l.compareTo(LongBuffer.wrap(new long[] {Long.MAX_VALUE})) + " " + l.hashCode());
    ShortBuffer s = ShortBuffer.wrap(new short[] {-1, 2});
    show("shorts", s.compareTo(ShortBuffer.wrap(new short[] {1})) + " " + s.hashCode());
  }

  static void chars() throws Exception {
    CharBuffer c = CharBuffer.allocate(16);
    c.put("hello").append(' ').append("world", 1, 3).append('!').append(null);
    c.flip();
    show("chars", c + " " + c.length() + " " + c.charAt(2) + " " + c.subSequence(1, 4) + " "
        + c.getClass().getName());
    CharBuffer sub = c.subSequence(2, 6);
    show("chars sub", sub.position() + " " + sub.limit() + " " + sub.capacity() + " " + sub);
    CharBuffer s = CharBuffer.wrap("abcdef", 1, 4);
    show("string chars", s + " " + s.getClass().getName() + " " + s.isReadOnly() + " "
        + s.hasArray() + " " + s.position() + " " + s.capacity() + " " + s.slice().position()
        + " " + s.subSequence(1, 2));
    CharBuffer target = CharBuffer.allocate(2);
    show("read", s.read(target) + " " + s.read(target) + " " + target.flip() + " "
        + s.position());
    CharBuffer empty = CharBuffer.wrap("");
    show("read empty", empty.read(CharBuffer.allocate(1)));
    show("compare", CharBuffer.wrap("abc").compareTo(CharBuffer.wrap("abd")) + " "
        + CharBuffer.wrap("abc").equals(CharBuffer.wrap(new char[] {'a', 'b', 'c'})) + " "
        + CharBuffer.wrap("abc").hashCode());
    StringBuilder appended = new StringBuilder();
    appended.append(CharBuffer.wrap("xyz"), 1, 3);
    show("as sequence", appended + " " + String.valueOf(CharBuffer.wrap(new char[] {'q', 'r'})));
  }

  static void misuses() {
    final ByteBuffer b = ByteBuffer.allocate(8);
    new Misuse() {
      Object run() {
        return b.get(8);
      }
    }.check("get(8)");
    new Misuse() {
      Object run() {
        return b.getInt(6);
      }
    }.check("getInt(6)");
    new Misuse() {
      Object run() {
        return ByteBuffer.wrap(new byte[3], 2, 5);
      }
    }.check("wrap 2+5 of 3");
    new Misuse() {
      Object run() {
        return b.get(new byte[3], 2, 5);
      }
    }.check("get range");
    new Misuse() {
      Object run() {
        return b.put(b);
      }
    }.check("put self");
    new Misuse() {
      Object run() {
        return IntBuffer.allocate(3).get(3);
      }
    }.check("ints get(3)");
    new Misuse() {
      Object run() {
        return IntBuffer.allocate(0).get();
      }
    }.check("ints get()");
    new Misuse() {
      Object run() {
        return LongBuffer.allocate(1).put(1).put(2);
      }
    }.check("longs overflow");
    new Misuse() {
      Object run() {
        return IntBuffer.wrap(new int[2], 1, 2);
      }
    }.check("ints wrap");
    new Misuse() {
      Object run() {
        return IntBuffer.allocate(-3);
      }
    }.check("ints allocate -3");
    new Misuse() {
      Object run() {
        return DoubleBuffer.allocate(3).limit(5);
      }
    }.check("doubles limit 5");
    new Misuse() {
      Object run() {
        return ShortBuffer.allocate(3).reset();
      }
    }.check("shorts reset");
    new Misuse() {
      Object run() {
        return IntBuffer.allocate(3).asReadOnlyBuffer().array();
      }
    }.check("read-only ints array");
    new Misuse() {
      Object run() {
        return IntBuffer.allocate(3).asReadOnlyBuffer().put(1);
      }
    }.check("read-only ints put");
    new Misuse() {
      Object run() {
        return ByteBuffer.allocate(8).asIntBuffer().array();
      }
    }.check("view array");
    new Misuse() {
      Object run() {
        return CharBuffer.wrap("hello").put('c');
      }
    }.check("string chars put");
    new Misuse() {
      Object run() {
        return CharBuffer.wrap("hello", 2, 9);
      }
    }.check("string chars wrap");
    new Misuse() {
      Object run() {
        return CharBuffer.wrap("hello").subSequence(1, 9);
      }
    }.check("subSequence");
    new Misuse() {
      Object run() {
        return CharBuffer.wrap("hello").charAt(5);
      }
    }.check("charAt");
    new Misuse() {
      Object run() {
        return CharBuffer.allocate(3).put("hello");
      }
    }.check("chars put string");
    new Misuse() {
      Object run() {
        return CharBuffer.allocate(8).put("hello", 2, 9);
      }
    }.check("chars put range");
    new Misuse() {
      Object run() {
        FloatBuffer f = FloatBuffer.allocate(2);
        return f.put(f);
      }
    }.check("floats put self");
    new Misuse() {
      Object run() {
        return ByteBuffer.allocateDirect(-1);
      }
    }.check("allocateDirect -1");
  }

  public static void main(String[] args) throws Exception {
    views(ByteBuffer.allocate(26));
    views(ByteBuffer.allocate(26).order(ByteOrder.LITTLE_ENDIAN));
    views(ByteBuffer.allocateDirect(26));
    views(ByteBuffer.allocateDirect(26).order(ByteOrder.nativeOrder()));
    heapInts();
    floats();
    chars();
    misuses();
    MappedByteBuffer m = (MappedByteBuffer) ByteBuffer.allocateDirect(4);
    show("direct as mapped", m.isLoaded() + " " + m.load() + " " + m.force());
    ByteBuffer d = ByteBuffer.allocateDirect(16);
    d.putInt(0x01020304).putDouble(2.5).order(ByteOrder.LITTLE_ENDIAN).putInt(0x01020304);
    show("direct bytes", bytes(d) + " " + d + " " + d.asReadOnlyBuffer() + " " + d.hasArray());
    d.flip();
    d.get();
    d.compact();
    show("direct compact", bytes(d) + " " + d);
  }
}
