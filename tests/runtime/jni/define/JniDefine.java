import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;

/**
 * JNI DefineClass from Java: a class written here (an empty class extending Object with the
 * given internal name) defined in a fresh loader, with a slashed name and with none, then a
 * truncated class, a second definition of the same name, and bytes whose name differs.
 */
public class JniDefine {
  static native Class<?> define(String name, ClassLoader loader, byte[] bytes, int length);

  static byte[] emptyClass(String internalName) throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    DataOutputStream out = new DataOutputStream(bytes);
    out.writeInt(0xcafebabe);
    out.writeShort(0);
    out.writeShort(52);
    out.writeShort(5);
    out.writeByte(7);
    out.writeShort(2);
    out.writeByte(1);
    out.writeUTF(internalName);
    out.writeByte(7);
    out.writeShort(4);
    out.writeByte(1);
    out.writeUTF("java/lang/Object");
    out.writeShort(0x21);
    out.writeShort(1);
    out.writeShort(3);
    out.writeShort(0);
    out.writeShort(0);
    out.writeShort(0);
    out.writeShort(0);
    return bytes.toByteArray();
  }

  static void attempt(String what, String name, ClassLoader loader, byte[] bytes, int length) {
    try {
      Class<?> c = define(name, loader, bytes, length);
      System.out.println(what + ": " + c.getName() + " in its loader "
          + (c.getClassLoader() == loader) + " superclass " + c.getSuperclass().getName());
    } catch (LinkageError e) {
      System.out.println(what + ": " + e.getClass().getName());
    }
  }

  public static void main(String[] args) throws Exception {
    System.loadLibrary("jnidefine");
    ClassLoader loader = new ClassLoader(JniDefine.class.getClassLoader()) {};
    byte[] gen = emptyClass("defined/Gen");
    attempt("slashed name", "defined/Gen", loader, gen, gen.length);
    attempt("again", "defined/Gen", loader, gen, gen.length);
    byte[] other = emptyClass("defined/Other");
    attempt("no name", null, loader, other, other.length);
    byte[] third = emptyClass("defined/Third");
    attempt("truncated", "defined/Third", loader, third, third.length - 5);
    attempt("after truncation", "defined/Third", loader, third, third.length);
    byte[] fourth = emptyClass("defined/Fourth");
    attempt("wrong name", "defined/Fifth", loader, fourth, fourth.length);
    ClassLoader second = new ClassLoader(JniDefine.class.getClassLoader()) {};
    attempt("second loader", "defined/Gen", second, gen, gen.length);
    Class<?> found = Class.forName("defined/Gen".replace('/', '.'), false, loader);
    System.out.println("found by name " + found.getName());
    System.out.println("done");
  }
}
