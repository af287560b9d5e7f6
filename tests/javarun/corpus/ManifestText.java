import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.Map;
import java.util.jar.Attributes;
import java.util.jar.Manifest;

/**
 * java.util.jar's Manifest and Attributes: reading (line ends, continuations, sections, the
 * line limit, malformed headers with their texts), writing (72-byte lines, the version first,
 * entries), names compared without case, the map operations and copies.
 */
public class ManifestText {
  private static String x(int n) {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < n; i++) {
      sb.append((char) ('a' + i % 26));
    }
    return sb.toString();
  }

  private static String describe(Manifest m) {
    StringBuilder sb = new StringBuilder("main " + m.getMainAttributes().entrySet());
    ArrayList<String> names = new ArrayList<>(m.getEntries().keySet());
    Collections.sort(names);
    for (String name : names) {
      sb.append(" | ").append(name).append(' ').append(m.getAttributes(name).entrySet());
    }
    return sb.toString();
  }

  private static void read(String text) {
    try {
      Manifest m = new Manifest(new ByteArrayInputStream(text.getBytes("UTF-8")));
      System.out.println(describe(m));
    } catch (IOException | RuntimeException e) {
      System.out.println(e);
    }
  }

  private static String written(Manifest m) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    m.write(out);
    StringBuilder sb = new StringBuilder();
    for (byte b : out.toByteArray()) {
      int c = b & 0xff;
      if (c == '\r') {
        sb.append("\\r");
      } else if (c == '\n') {
        sb.append("\\n\n");
      } else if (c < 0x20 || c >= 0x7f) {
        sb.append("\\x").append(Character.forDigit(c >> 4, 16))
            .append(Character.forDigit(c & 15, 16));
      } else {
        sb.append((char) c);
      }
    }
    return sb.toString();
  }

  public static void main(String[] args) throws IOException {
    String[] texts = {
      "Manifest-Version: 1.0\r\nMain-Class: pkg.Main\r\n\r\n",
      "a:b\n",
      "Bad Name: x\n",
      ": x\n",
      "M:\n",
      "M: \n",
      "M: v",
      "M: v\n\nNotName: x\n",
      "\n\nM: v\n",
      "M: v\n continued\n  twice\n",
      "M: a\r b\r",
      "M: a\rN: b\r\n",
      "Name: x\n",
      "Manifest-Version: 1\n\nName: e\n x\nK: 1\n",
      "Manifest-Version: 1\n\nname: x\nA: 1\n\nNAME: x\nB: 2\n",
      "Manifest-Version: 1\n\nName: a\n\n\n\nName: b\nX: 1\n\n\n\nName: a\nY: 2\n",
      "X: 1\n\n\n\nName: q\nA: 1",
      "X: \u00e9\u20ac\n\nName: \u00e9\u20ac/\ud83d\ude00\nA: 1\n",
      "Class-Path: a.jar b.jar\n c.jar\nclass-path2: d.jar\n",
      "M: " + x(508) + "\n",
      "M: " + x(508) + "\r\n",
      "M: " + x(509) + "\n",
      "Manifest-Version: 1\n\nName: x\nM: " + x(509) + "\n",
    };
    for (String text : texts) {
      read(text);
    }

    Manifest m = new Manifest();
    m.getMainAttributes().putValue("Main-Class", "x");
    System.out.print("no version:\n" + written(m));
    m.getMainAttributes().put(Attributes.Name.MANIFEST_VERSION, "1.0");
    m.getMainAttributes().putValue("Long", x(150));
    m.getMainAttributes().putValue("Utf", "\u00e9\u20ac\ud83d\ude00" + x(60) + "\u00e9\u00e9\u00e9");
    Attributes entry = new Attributes();
    entry.putValue("K", "1");
    entry.put(new Attributes.Name("Z"), x(70));
    m.getEntries().put("z/entry", entry);
    m.getEntries().put(x(80), new Attributes());
    m.getEntries().put("b", new Attributes());
    System.out.print("written:\n" + written(m));
    Manifest back = new Manifest(new ByteArrayInputStream(writtenBytes(m)));
    System.out.println("read back equal " + back.equals(m) + " " + describe(back).length());
    Manifest signature = new Manifest();
    signature.getMainAttributes().putValue("X", "y");
    signature.getMainAttributes().putValue("Signature-Version", "2");
    System.out.print("signature:\n" + written(signature));

    Attributes.Name name = new Attributes.Name("Ab-c_9");
    System.out.println("name " + name + " " + name.equals(new Attributes.Name("aB-C_9")) + " "
        + name.equals("Ab-c_9") + " " + Attributes.Name.MAIN_CLASS + " "
        + Attributes.Name.IMPLEMENTATION_VENDOR_ID + " " + Attributes.Name.SPECIFICATION_VENDOR);
    String[] badNames = {"a b", "", x(71), "\u00e9", "a.b"};
    for (String bad : badNames) {
      try {
        new Attributes.Name(bad);
        System.out.println("accepted " + bad);
      } catch (IllegalArgumentException e) {
        System.out.println("refused [" + e.getMessage() + "]");
      }
    }
    try {
      new Attributes.Name(null);
    } catch (NullPointerException e) {
      System.out.println("null name: " + e.getMessage());
    }
    System.out.println("70 letters " + new Attributes.Name(x(70)).toString().length());

    Attributes a = new Attributes();
    a.putValue("b", "1");
    a.putValue("A", "2");
    System.out.println("putValue again " + a.putValue("B", "3") + " " + a.entrySet());
    System.out.println("get " + a.getValue("a") + " " + a.get("a") + " "
        + a.get(new Attributes.Name("A")) + " " + a.getValue(new Attributes.Name("b")) + " "
        + a.containsKey(new Attributes.Name("B")) + " " + a.containsKey("b") + " "
        + a.containsValue("2") + " " + a.size() + " " + a.isEmpty());
    try {
      a.put("notAName", "v");
    } catch (ClassCastException e) {
      System.out.println("put String key: ClassCastException");
    }
    try {
      a.put(new Attributes.Name("n"), 5);
    } catch (ClassCastException e) {
      System.out.println("put Integer value: ClassCastException");
    }
    try {
      a.putAll(new HashMap<Object, Object>());
    } catch (ClassCastException e) {
      System.out.println("putAll HashMap: ClassCastException");
    }
    try {
      a.getValue("bad name");
    } catch (IllegalArgumentException e) {
      System.out.println("getValue bad name: " + e.getMessage());
    }
    Attributes copy = (Attributes) a.clone();
    copy.putValue("c", "4");
    System.out.println("clone " + a.keySet() + " " + copy.keySet() + " " + a.equals(copy) + " "
        + copy.remove(new Attributes.Name("C")) + " " + a.equals(copy) + " "
        + (a.hashCode() == copy.hashCode()));
    Attributes merged = new Attributes(a);
    merged.putAll(copy);
    System.out.println("putAll " + merged.values());
    Map<Object, Object> plain = new HashMap<>(a);
    System.out.println("equals plain map " + a.equals(plain));
    a.clear();
    System.out.println("cleared " + a.isEmpty() + " " + a.entrySet());

    Manifest original = new Manifest(new ByteArrayInputStream(
        "Manifest-Version: 1\n\nName: e\nK: 1\n".getBytes("UTF-8")));
    Manifest copied = new Manifest(original);
    copied.getMainAttributes().putValue("New", "main");
    copied.getAttributes("e").putValue("Shared", "yes");
    System.out.println("copy " + describe(original) + " / " + describe(copied) + " "
        + original.equals(copied) + " " + original.equals(original.clone()) + " "
        + original.equals("x") + " " + original.getAttributes("none"));
    original.clear();
    System.out.println("cleared " + describe(original) + " " + original.equals(new Manifest())
        + " " + new Manifest().hashCode());
    Manifest twice = new Manifest(new ByteArrayInputStream("A: 1\n\nName: e\nK: 1\n".getBytes()));
    twice.read(new ByteArrayInputStream("B: 2\n\nName: e\nL: 2\n".getBytes()));
    System.out.println("read twice " + describe(twice));
  }

  private static byte[] writtenBytes(Manifest m) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    m.write(out);
    return out.toByteArray();
  }
}
