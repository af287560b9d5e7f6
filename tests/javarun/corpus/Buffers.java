import java.nio.BufferOverflowException;
import java.nio.BufferUnderflowException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.ReadOnlyBufferException;
import java.util.Arrays;

/** Heap byte buffers: relative and absolute access in both orders, views and compaction. */
public class Buffers {
  public static void main(String[] args) {
    ByteBuffer b = ByteBuffer.allocate(32);
    b.putInt(0x01020304).putLong(-2L).putShort((short) 0x7fff).putChar('λ').putDouble(0.1);
    System.out.println(b + " " + b.order() + " " + b.remaining());
    b.flip();
    System.out.println(Integer.toHexString(b.getInt()) + " " + b.getLong() + " " + b.getShort()
        + " " + b.getChar() + " " + b.getDouble() + " " + b);
    b.order(ByteOrder.LITTLE_ENDIAN);
    System.out.println(Integer.toHexString(b.getInt(0)) + " " + b.order() + " "
        + Arrays.toString(Arrays.copyOf(b.array(), 8)));
    b.clear();
    b.putFloat(1.5f).putInt(-1);
    System.out.println(b.getFloat(0) + " " + b.get(4) + " " + b.position());
    try {
      b.position(33);
    } catch (IllegalArgumentException e) {
      System.out.println("position(33): " + e.getClass().getName());
    }
    ByteBuffer small = ByteBuffer.wrap(new byte[] {10, 20, 30, 40, 50}, 1, 3);
    System.out.println(small + " " + small.get() + " " + small.slice() + " " + small.slice().get()
        + " " + small.duplicate().get());
    small.compact();
    System.out.println("compacted " + small + " " + Arrays.toString(small.array()));
    try {
      ByteBuffer.allocate(2).putInt(1);
    } catch (BufferOverflowException e) {
      System.out.println("overflow: " + e.getClass().getName());
    }
    try {
      ByteBuffer.allocate(2).getLong();
    } catch (BufferUnderflowException e) {
      System.out.println("underflow: " + e.getClass().getName());
    }
    ByteBuffer ro = b.asReadOnlyBuffer();
    try {
      ro.put((byte) 1);
    } catch (ReadOnlyBufferException e) {
      System.out.println("read-only: " + e.getClass().getName() + " " + ro.isReadOnly() + " "
          + ro.hasArray());
    }
    ByteBuffer x = ByteBuffer.wrap(new byte[] {1, 2, 3});
    ByteBuffer y = ByteBuffer.wrap(new byte[] {1, 2, 4});
    System.out.println(x.equals(y) + " " + x.compareTo(y) + " " + (x.hashCode() == y.hashCode())
        + " " + x.equals(ByteBuffer.wrap(new byte[] {1, 2, 3})));
  }
}
