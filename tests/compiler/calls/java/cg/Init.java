package cg;

// Class initialisation orders: each static initialiser appends its digit to
// InitLog.order, and each call answers the order so far.
public class Init {
  static int zero() {
    return 0;
  }

  // A static field named through a subclass initialises only the class that
  // declares it.
  static int viaSubclassName() {
    return InitSub.inherited * 0 + InitLog.order;
  }

  // new initialises the superclass first, then the class; an interface it
  // implements is left alone.
  static int newSubclass() {
    InitSub s = new InitSub();
    return s.k * 0 + InitLog.order;
  }

  // The interface's own static field initialises it.
  static int interfaceField() {
    return InitConstants.MARK * 0 + InitLog.order;
  }

  // A class with a superinterface that declares a default method
  // initialises that interface too.
  static int defaultMethodInterface() {
    return new InitWithDefault().twice(2) * 0 + InitLog.order;
  }

  // A static method initialises its class once.
  static int staticMethod() {
    return InitStatic.value() + InitStatic.value() + InitLog.order;
  }

  // A static initialiser that throws: ExceptionInInitializerError, then
  // NoClassDefFoundError at every later use.
  static int failing() {
    return InitBad.value;
  }

  static int failingNew() {
    return new InitBad().hashCodeOf();
  }
}

class InitLog {
  static int order;

  static int mark(int digit) {
    order = order * 10 + digit;
    return digit;
  }
}

class InitBase {
  static int inherited = InitLog.mark(1);
  int k = 5;
}

class InitSub extends InitBase implements InitConstants {
  static int own = InitLog.mark(2);
}

interface InitConstants {
  int MARK = InitLog.mark(3);
}

interface InitDefaults {
  int D = InitLog.mark(4);

  default int twice(int x) {
    return 2 * x;
  }
}

class InitWithDefault implements InitDefaults {
  static int w = InitLog.mark(5);
}

class InitStatic {
  static int calls = InitLog.mark(6);

  static int value() {
    return ++calls;
  }
}

class InitBad {
  static int value = InitLog.mark(7) / Init.zero();

  int hashCodeOf() {
    return 1;
  }
}
