package sun.reflect;

/**
 * The base of the reflection accessor classes: the kernel and the compilers exempt its
 * subclasses from access checks, but only this class of the boot loader (package-private, so no
 * class outside sun.reflect can extend it; a class of this name from any other loader exempts
 * nothing).
 */
class MagicAccessorImpl {}
