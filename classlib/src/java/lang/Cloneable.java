package java.lang;

/** Marks classes whose instances Object.clone may copy field by field. */
public interface Cloneable {}
