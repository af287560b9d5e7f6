package sun.reflect;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;

/**
 * Writes a small class file: a constant pool that shares equal entries, fields, and methods
 * whose code is straight-line (no branches, so no stack maps), in version 52.
 */
public final class ClassFileWriter {
  private final ByteArrayOutputStream poolBytes = new ByteArrayOutputStream();
  private final DataOutputStream pool = new DataOutputStream(poolBytes);
  private final HashMap<String, Integer> entries = new HashMap<>();
  private int poolCount = 1;
  private final ByteArrayOutputStream members = new ByteArrayOutputStream();
  private final DataOutputStream memberOut = new DataOutputStream(members);
  private final ByteArrayOutputStream fields = new ByteArrayOutputStream();
  private final DataOutputStream fieldOut = new DataOutputStream(fields);
  private int methodCount;
  private int fieldCount;

  private int entry(String key, int tag, int a, int b, String text) {
    Integer known = entries.get(key);
    if (known != null) {
      return known;
    }
    try {
      pool.writeByte(tag);
      if (tag == 1) {
        pool.writeUTF(text);
      } else if (tag == 7 || tag == 8) {
        pool.writeShort(a);
      } else {
        pool.writeShort(a);
        pool.writeShort(b);
      }
    } catch (IOException e) {
      throw new InternalError(e);
    }
    entries.put(key, poolCount);
    return poolCount++;
  }

  /** The index of a Utf8 entry. */
  public int utf8(String s) {
    return entry("U" + s, 1, 0, 0, s);
  }

  /** The index of a Class entry of an internal name or array descriptor. */
  public int classEntry(String internalName) {
    return entry("C" + internalName, 7, utf8(internalName), 0, null);
  }

  /** The index of a String entry. */
  public int stringEntry(String s) {
    return entry("S" + s, 8, utf8(s), 0, null);
  }

  private int nameAndType(String name, String descriptor) {
    return entry("N" + name + " " + descriptor, 12, utf8(name), utf8(descriptor), null);
  }

  /** The index of a Fieldref entry. */
  public int fieldRef(String owner, String name, String descriptor) {
    int c = classEntry(owner);
    int nt = nameAndType(name, descriptor);
    return entry("F" + owner + "." + name + ":" + descriptor, 9, c, nt, null);
  }

  /** The index of a Methodref entry, or of an InterfaceMethodref one. */
  public int methodRef(String owner, String name, String descriptor, boolean onInterface) {
    int c = classEntry(owner);
    int nt = nameAndType(name, descriptor);
    return entry((onInterface ? "I" : "M") + owner + "." + name + descriptor,
        onInterface ? 11 : 10, c, nt, null);
  }

  /** Adds a field without attributes. */
  public void field(int access, String name, String descriptor) {
    try {
      fieldOut.writeShort(access);
      fieldOut.writeShort(utf8(name));
      fieldOut.writeShort(utf8(descriptor));
      fieldOut.writeShort(0);
    } catch (IOException e) {
      throw new InternalError(e);
    }
    fieldCount++;
  }

  /** Adds a method whose only attribute is its code (no exception table). */
  public void method(int access, String name, String descriptor, int maxStack, int maxLocals,
      byte[] code) {
    int codeName = utf8("Code");
    try {
      memberOut.writeShort(access);
      memberOut.writeShort(utf8(name));
      memberOut.writeShort(utf8(descriptor));
      memberOut.writeShort(1);
      memberOut.writeShort(codeName);
      memberOut.writeInt(12 + code.length);
      memberOut.writeShort(maxStack);
      memberOut.writeShort(maxLocals);
      memberOut.writeInt(code.length);
      memberOut.write(code);
      memberOut.writeShort(0);
      memberOut.writeShort(0);
    } catch (IOException e) {
      throw new InternalError(e);
    }
    methodCount++;
  }

  /** The class file, the pool complete: entries made after this call are not in it. */
  public byte[] toBytes(int access, String thisName, String superName, String[] interfaces) {
    int thisClass = classEntry(thisName);
    int superClass = classEntry(superName);
    int[] interfaceEntries = new int[interfaces.length];
    for (int i = 0; i < interfaces.length; i++) {
      interfaceEntries[i] = classEntry(interfaces[i]);
    }
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    DataOutputStream out = new DataOutputStream(bytes);
    try {
      out.writeInt(0xcafebabe);
      out.writeShort(0);
      out.writeShort(52);
      out.writeShort(poolCount);
      pool.flush();
      out.write(poolBytes.toByteArray());
      out.writeShort(access);
      out.writeShort(thisClass);
      out.writeShort(superClass);
      out.writeShort(interfaceEntries.length);
      for (int e : interfaceEntries) {
        out.writeShort(e);
      }
      out.writeShort(fieldCount);
      fieldOut.flush();
      out.write(fields.toByteArray());
      out.writeShort(methodCount);
      memberOut.flush();
      out.write(members.toByteArray());
      out.writeShort(0);
      out.flush();
    } catch (IOException e) {
      throw new InternalError(e);
    }
    return bytes.toByteArray();
  }

  /** The descriptor of a type. */
  public static String descriptor(Class<?> t) {
    if (t.isArray()) {
      return t.getName().replace('.', '/');
    }
    if (!t.isPrimitive()) {
      return "L" + t.getName().replace('.', '/') + ";";
    }
    return String.valueOf(primitiveCode(t));
  }

  /** The descriptor letter of a primitive type ('V' for void). */
  public static char primitiveCode(Class<?> t) {
    if (t == int.class) {
      return 'I';
    } else if (t == long.class) {
      return 'J';
    } else if (t == boolean.class) {
      return 'Z';
    } else if (t == byte.class) {
      return 'B';
    } else if (t == char.class) {
      return 'C';
    } else if (t == short.class) {
      return 'S';
    } else if (t == float.class) {
      return 'F';
    } else if (t == double.class) {
      return 'D';
    }
    return 'V';
  }
}
