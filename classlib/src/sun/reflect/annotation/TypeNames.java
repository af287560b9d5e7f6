package sun.reflect.annotation;

/** Classes named by the field descriptors of annotation bytes ("I", "V", "[Lp/C;"). */
final class TypeNames {
  private TypeNames() {}

  /**
   * The class the descriptor names, loaded (not initialised) by the container's loader;
   * TypeNotPresentException when it cannot be found or the descriptor names none.
   */
  static Class<?> resolve(String descriptor, Class<?> container) {
    int dimensions = 0;
    while (dimensions < descriptor.length() && descriptor.charAt(dimensions) == '[') {
      dimensions++;
    }
    String element = descriptor.substring(dimensions);
    Class<?> c = primitive(element);
    if (c == null) {
      if (element.length() < 3 || element.charAt(0) != 'L'
          || element.charAt(element.length() - 1) != ';') {
        throw new TypeNotPresentException(descriptor, null);
      }
      String name = element.substring(1, element.length() - 1).replace('/', '.');
      try {
        c = Class.forName(name, false, container.getClassLoader());
      } catch (ClassNotFoundException | LinkageError e) {
        throw new TypeNotPresentException(name, e);
      }
    } else if (c == void.class && dimensions > 0) {
      throw new TypeNotPresentException(descriptor, null);
    }
    for (int i = 0; i < dimensions; i++) {
      c = java.lang.reflect.Array.newInstance(c, 0).getClass();
    }
    return c;
  }

  private static Class<?> primitive(String code) {
    if (code.length() != 1) {
      return null;
    }
    switch (code.charAt(0)) {
      case 'B':
        return byte.class;
      case 'C':
        return char.class;
      case 'D':
        return double.class;
      case 'F':
        return float.class;
      case 'I':
        return int.class;
      case 'J':
        return long.class;
      case 'S':
        return short.class;
      case 'Z':
        return boolean.class;
      case 'V':
        return void.class;
      default:
        return null;
    }
  }
}
