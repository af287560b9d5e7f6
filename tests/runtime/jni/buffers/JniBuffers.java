import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * Direct byte buffers: allocateDirect's (zeroed, typed access in both byte orders, slice,
 * duplicate, read-only views, compact, equality with a heap buffer), JNI's NewDirectByteBuffer
 * over the library's memory, and GetDirectBufferAddress/Capacity of direct buffers (java
 * crashes on other objects, so they are left out).
 */
public class JniBuffers {
  static native ByteBuffer wrap(int length);

  static native ByteBuffer wrapHuge();

  static native long inspect(Object buffer);

  static native void poke(ByteBuffer buffer, int index, byte value);

  public static void main(String[] args) {
    System.loadLibrary("jnibuffers");
    ByteBuffer d = ByteBuffer.allocateDirect(32);
    System.out.println(d + " direct " + d.isDirect() + " array " + d.hasArray() + " first "
        + d.get(0) + " " + d.get(31));
    d.putInt(0x01020304).putLong(-2L).putShort((short) 0x7fff).putChar('Z');
    d.order(ByteOrder.LITTLE_ENDIAN).putInt(0x01020304).putDouble(1.5);
    d.order(ByteOrder.BIG_ENDIAN);
    System.out.println("bytes " + d.get(0) + " " + d.get(3) + " " + d.get(18) + " "
        + d.get(19) + " " + d.get(20) + " int " + d.getInt(0) + " long " + d.getLong(4)
        + " short " + d.getShort(12) + " char " + d.getChar(14));
    d.order(ByteOrder.LITTLE_ENDIAN);
    System.out.println("little " + Integer.toHexString(d.getInt(16)) + " " + d.getDouble(20)
        + " " + d.order());
    d.order(ByteOrder.BIG_ENDIAN);
    d.position(4).limit(12);
    ByteBuffer s = d.slice();
    System.out.println("slice " + s + " " + s.getLong(0) + " direct " + s.isDirect() + " order "
        + s.order());
    s.put(0, (byte) 9);
    System.out.println("shared " + d.get(4));
    ByteBuffer r = d.asReadOnlyBuffer();
    System.out.println("read-only " + r.isReadOnly() + " " + r.getClass().getName()
        + " " + r.get(4));
    try {
      r.put((byte) 1);
    } catch (java.nio.ReadOnlyBufferException e) {
      System.out.println("ReadOnlyBufferException");
    }
    ByteBuffer dup = d.duplicate();
    System.out.println("duplicate " + dup + " " + dup.get(5));
    d.clear();
    d.position(28);
    d.compact();
    System.out.println("compact " + d + " " + d.get(0));
    ByteBuffer a = ByteBuffer.allocateDirect(4).put(new byte[] {1, 2, 3, 4});
    ByteBuffer h = ByteBuffer.allocate(4).put(new byte[] {1, 2, 3, 4});
    a.flip();
    h.flip();
    System.out.println("equals heap " + a.equals(h) + " compare " + a.compareTo(h) + " hash "
        + (a.hashCode() == h.hashCode()));
    try {
      a.get(4);
    } catch (IndexOutOfBoundsException e) {
      System.out.println("IndexOutOfBoundsException");
    }
    System.out.println("empty " + ByteBuffer.allocateDirect(0));
    try {
      ByteBuffer.allocateDirect(-1);
    } catch (IllegalArgumentException e) {
      System.out.println("negative: " + e.getMessage());
    }

    // JNI.
    ByteBuffer w = wrap(16);
    System.out.println("wrapped " + w + " direct " + w.isDirect() + " " + w.get(5) + " "
        + w.getInt(4));
    w.put(1, (byte) 100);
    System.out.println("inspect wrapped " + inspect(w));
    poke(w, 2, (byte) 7);
    System.out.println("poked " + w.get(2));
    System.out.println("inspect direct " + inspect(a) + " slice " + inspect(s));
    // A capacity beyond Integer.MAX_VALUE is IllegalArgumentException "capacity out of range"
    // on qrun; java 17 answers a buffer, so the case is run on qrun only.
    if (args.length > 0 && args[0].equals("huge")) {
      try {
        wrapHuge();
        System.out.println("huge wrapped");
      } catch (IllegalArgumentException e) {
        System.out.println("huge: " + e.getMessage());
      }
    }
    System.out.println("done");
  }
}
