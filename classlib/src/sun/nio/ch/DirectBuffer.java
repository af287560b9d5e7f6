package sun.nio.ch;

/** A buffer over native memory: its address, and the object that keeps the memory alive. */
public interface DirectBuffer {
  long address();

  Object attachment();
}
