package java.lang;

// A stand-in the callers are compiled against (it is on no run path): it
// redeclares methods of Object, so that javac calls them on a Runnable by
// invokeinterface, which at run time resolves to Object's methods. getClazz
// becomes getClass in the caller's constant pool (javac refuses to redeclare
// a final method of Object).
public interface Runnable {
  void run();

  int hashCode();

  boolean equals(Object other);

  String toString();

  Class<?> getClazz();
}
